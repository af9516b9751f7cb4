/*
 * Supplies the desktop services the image actions use, gathered in one struct that the container's
 * provider builds. Sharing asks the file manager's ShowItems over D-Bus and falls back to opening
 * the first file's folder. Saving uses the common save dialog, and opening goes through
 * QDesktopServices. PNG encoding writes into an in-memory buffer, and the default clipboard copy
 * always reports failure.
 */
#include "ui/viewer/actions/ImageActionServices.h"

#include "ui/common/SaveFileDialog.h"

#include "core/startup/Logging.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QFileInfo>
#include <QImageWriter>

#include <qcoro/qcorodbuspendingcall.h>

#include <stdexcept>

namespace kestrine {

namespace {
constexpr Logger log{"Share"};
constexpr int kShowItemsTimeoutMs = 2000;
} // namespace

QCoro::Task<bool> showFilesOnDesktop(QStringList paths)
{
    // An empty list returns false before the bus is touched, since the fallback reads
    // paths.first().
    if (paths.isEmpty())
        co_return false;
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The second argument is ShowItems' startup id, left empty.
    message << uris << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus, or an error or timeout reply after 2000 ms, the code falls through to
    // the folder opener.
    if (bus.isConnected()) {
        const QDBusMessage reply = co_await bus.asyncCall(message, kShowItemsTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return true;
        log.info(QStringLiteral("No file manager showed the files: %1").arg(reply.errorName()));
    }
    // Only the first file's folder is opened, even when the files lie in several folders.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath());
    if (QDesktopServices::openUrl(folder))
        co_return true;
    throw std::runtime_error("No file manager or folder opener was found on this desktop");
}

ImageActionServices defaultImageActionServices()
{
    ImageActionServices services;
    services.share = [](QStringList paths) { return showFilesOnDesktop(std::move(paths)); };
    services.saveFileDialog = [](const QString &suggestedPath) { return askSaveFilePath(suggestedPath); };
    services.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The default reports failure, which the viewer shows as a copy error.
    services.copyImage = [](QString) -> QCoro::Task<bool> { co_return false; };
    services.encodePng = [](const QImage &image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // An encoding failure returns an empty array rather than a partly written buffer.
        if (!writer.write(image))
            return QByteArray();
        return bytes;
    };
    return services;
}

const Provider<ImageActionServices> imageActionServicesProvider{
    "imageActionServices", [](Container &) { return std::make_shared<ImageActionServices>(defaultImageActionServices()); }};

} // namespace kestrine
