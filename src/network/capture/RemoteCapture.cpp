/*
 * Runs the answering side of a remote capture. It reserves a screenshot name in the gallery
 * folder, grabs the screen into it through the installed capture call, and pushes the file back
 * with sendPrepareUpload. When the grab fails, a -1 notify tells the asker instead. It also holds
 * the asker's handling of that notify and the macOS permission check.
 */
#include "network/capture/RemoteCapture.h"

#include "network/NetworkLogLine.h"
#include "network/NetworkUiHooks.h"
#include "network/client/PeerHttpClients.h"
#include "network/client/PeerUrls.h"
#include "network/capture/ScreenCaptureCall.h"
#include "network/transfers/SendUpload.h"

#include "i18n/I18nProviders.h"

#include "core/records/Codecs.h"
#include "core/state/CoreProviders.h"
#include "core/gallery/FileTypes.h"
#include "core/gallery/GalleryFiles.h"
#include "core/gallery/GalleryStore.h"
#include "core/startup/LogText.h"
#include "core/startup/Logging.h"
#include "core/state/Timings.h"

#include <QFile>
#include <QFileInfo>

namespace kestrine {

namespace {

// Bounds the loop in reserveScreenshotPath, so a folder whose names keep being taken ends in an
// error rather than looping forever.
constexpr int kReserveTries = 1000;

QString describe(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

QCoro::Task<bool> grabScreen(Container &ref, QString path, bool includeCursor, int modeOrMonitor, bool keepFile)
{
    const ScreenCaptureCall &call = ref.read(screenCaptureProvider);
    bool ok = false;
    try {
        if (call.capture) {
            ok = co_await call.capture(path, includeCursor, modeOrMonitor, keepFile);
        }
    } catch (const std::exception &e) {
        loggers::server.warning(QStringLiteral("Screen capture failed"), describe(e));
        ok = false;
    }
    // A true from the call is not enough on its own: the file must also exist and hold at least
    // one byte.
    co_return ok && QFileInfo(path).isFile() && QFileInfo(path).size() > 0;
}

int modeOrMonitorOf(const CaptureDto &capture)
{
    // Mode 1 means the foreground window, encoded as -1. Examples with mode 0: no monitor gives 0,
    // monitor -3 gives 0, and 5000000000 gives INT_MAX.
    if (capture.captureMode == 1)
        return -1;
    const std::int64_t monitor = capture.monitor.value_or(0);
    if (monitor < 0)
        return 0;
    // Beyond int: still an index no monitor has, so the grab fails instead of taking monitor 0.
    return static_cast<int>(std::min<std::int64_t>(monitor, std::numeric_limits<int>::max()));
}

QString reserveScreenshotPath(const QString &folder, const DateTime &now)
{
    for (int i = 0; i < kReserveTries; ++i) {
        const QString path = uniqueFilePath(folder, screenshotFileName(now));
        QFile file(path);
        // NewOnly makes the open fail when the file exists, so a successful open is itself the
        // reservation.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // A failed open that leaves no file behind is an error rather than a lost race, and it
        // ends the search with the file's error text.
        if (!file.exists())
            throw GalleryFileError("Could not create " + path.toStdString() + ": " + file.errorString().toStdString());
        // Taken between the check and the creation: look again.
    }
    throw GalleryFileError("no free screenshot name");
}

QCoro::Task<bool> ensureCaptureAccess(Container &ref, Platform platform)
{
    if (!isPlatformIn({Platform::macos}, platform))
        co_return true;
    const ScreenCaptureCall &call = ref.read(screenCaptureProvider);
    if (!call.ensureAccess)
        co_return false;
    try {
        // A permission check that throws counts as no permission.
        co_return co_await call.ensureAccess();
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<> runRemoteCapture(Container &ref, QString callerIp, FavoriteDevice record, CaptureDto capture)
{
    const SettingsState settings = ref.read(settingsProvider).state();
    const DateTime now = ref.read(clockProvider).nowUtc();
    // The target is built from the stored record plus the caller's current IP, which is where both
    // the push and the notify go.
    const Device target = deviceFromFavorite(record, callerIp);
    // A request that omits includeCursor falls back to the local setting.
    const bool includeCursor = capture.includeCursor.value_or(settings.includeCursor);
    QString path;
    bool captured = false;
    try {
        // The file name uses local time, while the gallery entry and the file's timestamp use UTC.
        path = reserveScreenshotPath(settings.galleryPath, now.toLocal());
        // Not kept, the picture is deleted once pushed: it needs no sync to disk.
        captured = co_await grabScreen(ref, path, includeCursor, modeOrMonitorOf(capture), settings.saveRemoteCaptures);
    } catch (const std::exception &e) {
        loggers::server.warning(QStringLiteral("Screen capture failed"), describe(e));
    }
    if (!captured) {
        // path is empty only when the reservation itself threw.
        if (!path.isEmpty())
            QFile::remove(path); // the reservation, or whatever a failed grab left
        // After a failed grab the permission check runs before the notify, and on macOS it may ask
        // the user. Its result is not used.
        co_await ensureCaptureAccess(ref);
        co_await sendNotify(ref, capture.captureId, record.pairId.value_or(QString()), target);
        co_return;
    }
    const QString name = QFileInfo(path).fileName();
    // When remote captures are kept, the gallery entry is added and the file stays. Otherwise the
    // file is removed after the push, whether or not the push succeeded.
    if (settings.saveRemoteCaptures) {
        // Our own list failing to save must not cost the asker its picture.
        try {
            ref.read(galleryProvider).addToGallery(name, now.toUtc());
        } catch (const std::exception &e) {
            loggers::server.warning(QStringLiteral("Could not add the capture to the gallery"), describe(e));
        }
    }
    CrossFile file;
    file.name = name;
    file.fileType = fileTypeOf(name);
    file.size = QFileInfo(path).size();
    file.path = path;
    file.timestamp = now.toUtc();
    try {
        QList<CrossFile> files{file};
        co_await sendPrepareUpload(ref, std::move(files), record.pairId.value_or(QString()), capture.captureId,
                                   target);
    } catch (const std::exception &e) {
        loggers::server.warning(QStringLiteral("Could not send the capture"), describe(e));
    }
    if (!settings.saveRemoteCaptures)
        QFile::remove(path);
}

QCoro::Task<> sendNotify(Container &ref, QString captureId, QString pairId, Device target)
{
    const QString label = peerTextForLog(target.alias);
    NotifyDto dto{pairId, -1, captureId};
    writeNetworkLog(ref, QStringLiteral("[TCP] Sending /NOTIFY:-1 to %1, %2").arg(label, target.ip));
    PeerResponse response;
    try {
        PeerRequest request{buildDeviceUrl(ApiRoute::notify, target), target.fingerprint, nullptr};
        response = co_await ref.read(httpClientsProvider)
                       .longClient->postJson(std::move(request), QByteArray::fromStdString(dumpJson(toMap(dto))));
    } catch (const std::exception &e) {
        // A throw becomes a client failure, so the single error path below logs it.
        response = PeerResponse{PeerFailure::client, 0, {}, describe(e), {}};
    }
    if (!response.ok())
        writeNetworkLog(ref, QStringLiteral("[TCP] Error /NOTIFY %1: %2").arg(label, peerTextForLog(describeHttpError(response))));
}

void showRemoteCaptureFailed(Container &ref, const FavoriteDevice &record, const NotifyDto &notify)
{
    // Codes other than -1 are ignored, and nothing is shown while the root navigator is not
    // mounted.
    if (notify.code != -1)
        return;
    NetworkUiHooks &ui = ref.read(networkUiHooksProvider);
    if (!ui.isRootMounted())
        return;
    ui.showErrorSnackbar(currentTranslations(ref)->errors().captureFailed(record.displayName()));
}

} // namespace kestrine
