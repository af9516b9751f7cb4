/*
 * Builds what the image details sheet shows for one gallery item: the file name, the date in the
 * current locale, where the image came from, and a size line read from the file. The source is
 * chosen by matching the item's fingerprint and alias against the paired devices. The size line is
 * filled in later on the event loop, so the sheet can open before the file is read.
 */
#include "ui/dialogs/ImageDetailsSheet.h"

#include "ui/common/DialogHost.h"
#include "ui/common/Formatters.h"
#include "ui/common/QmlModules.h"
#include "ui/common/UiContext.h"

#include "core/gallery/GalleryStore.h"
#include "core/state/CoreProviders.h"
#include "i18n/I18nProviders.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

namespace kestrine {

ImageSource imageSource(const GalleryItem &item, const FavoriteDevices &paired, const Translations &texts,
                        DeviceType thisDeviceType)
{
    if (!item.fingerprint || !item.alias) {
        const QStringList names = texts.deviceTypes();
        const auto index = static_cast<qsizetype>(enumIndex(DeviceType::thisDevice));
        // Guarded so that a translated list shorter than the enum gives an empty name.
        return {index < names.size() ? names[index] : QString(), thisDeviceType};
    }
    for (const FavoriteDevice &device : paired) {
        // The first paired device with the same fingerprint wins, and its current name is shown
        // rather than the stored alias.
        if (device.fingerprint == *item.fingerprint)
            return {device.displayName(), device.deviceType};
    }
    return {*item.alias, DeviceType::unknown};
}

QString imageInfoText(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return {};
    QImageReader reader(path);
    // QImageReader::size reads only the header, so no pixels are decoded for this line; a file
    // that is unreadable or not an image gives an invalid size.
    const QSize size = reader.size();
    if (!size.isValid())
        return {};
    return QStringLiteral("%1x%2 (%3)").arg(size.width()).arg(size.height()).arg(formatByteSize(file.size()));
}

ImageDetailsModel::ImageDetailsModel(QString fileName, QString dateText, ImageSource source, QObject *parent)
    : QObject(parent), m_fileName(std::move(fileName)), m_dateText(std::move(dateText)), m_source(std::move(source))
{
}

void ImageDetailsModel::readInfoFrom(const QString &path)
{
    // With `this` as the timer's context, the call is dropped if the model is destroyed first.
    QTimer::singleShot(0, this, [this, path] {
        m_infoText = imageInfoText(path);
        emit infoTextChanged();
    });
}

QCoro::Task<> showImageDetails(const UiContext &ui, GalleryItem item)
{
    Container &container = ui.container;
    const auto texts = currentTranslations(container);
    const AppLocale locale = container.read(localeSettingsProvider).currentLocale();
    auto *model = new ImageDetailsModel(item.fileName, formatItemDate(item.timestamp, locale),
                                        imageSource(item, container.read(favoritesProvider).state(), *texts,
                                                    container.read(deviceInfoProvider).deviceType));
    // Called before the dialog opens; the read runs once the event loop turns, at the earliest
    // while the open below is being awaited.
    model->readInfoFrom(container.read(galleryProvider).galleryItemPath(item));
    QVariantMap properties;
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(model));
    co_await ui.dialogs.open(qmlFile(QStringLiteral("Dialogs"), QStringLiteral("ImageDetailsSheet.qml")), properties);
}

} // namespace kestrine
