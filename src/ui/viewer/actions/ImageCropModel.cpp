/*
 * Backs the crop page for one gallery item. The constructor reads the file's size and starts with
 * the whole picture kept. The setters hold the rectangle inside that size and to the chosen
 * aspect, and each visible change emits changed. save marks the model busy and starts saveCrop
 * detached. saveCrop hands path, rectangle and flips to ImageEditor on a worker thread, then bumps
 * the item's revision and leaves the page, or shows the error and clears busy.
 */
#include "ui/viewer/actions/ImageCropModel.h"

#include "ui/common/Navigator.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/gallery/GalleryImages.h"
#include "ui/viewer/actions/ImageActionServices.h"
#include "ui/viewer/actions/ImageEditor.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"
#include "i18n/I18nProviders.h"

#include <QImageReader>
#include <QPointer>

namespace kestrine {

namespace {
constexpr Logger log{"ImageEditor"};
}

ImageCropModel::ImageCropModel(const UiContext &ui, GalleryItem item, QObject *parent)
    : QObject(parent), m_ui(ui), m_item(std::move(item))
{
    GalleryImages &images = ui.container.read(galleryImagesProvider);
    m_source = images.pageUrl(m_item.id);
    QImageReader reader(ui.container.read(galleryProvider).galleryItemPath(m_item));
    // Auto-transform matches the reader setting in ImageEditor::apply, so the size the page crops
    // against and the pixels the editor crops are read with the same orientation handling.
    reader.setAutoTransform(true);
    m_size = reader.size();
    // An unreadable file gives an invalid size. Falling back to 1×1 keeps the clamps in setCrop
    // well formed (upper bound at least 1) and keeps the divisions for the original aspect away
    // from zero.
    if (!m_size.isValid())
        m_size = QSize(1, 1);
    m_crop = QRect(QPoint(0, 0), m_size);
}

void ImageCropModel::setCrop(int x, int y, int width, int height)
{
    // Width and height are clamped first, so x and y can then be clamped against the room that is
    // left: a 300-wide crop in a 1000-wide picture leaves x in 0..700.
    width = std::clamp(width, 1, m_size.width());
    height = std::clamp(height, 1, m_size.height());
    if (m_aspect == QLatin1String("square")) {
        // Square keeps the smaller of the two requested sides, so a 600×400 drag becomes 400×400.
        width = height = std::min(width, height);
    } else if (m_aspect == QLatin1String("original")) {
        // Keep the picture's proportions, led by the width.
        height = std::max(1, static_cast<int>(qint64(width) * m_size.height() / m_size.width()));
        if (height > m_size.height()) {
            height = m_size.height();
            width = std::max(1, static_cast<int>(qint64(height) * m_size.width() / m_size.height()));
        }
    }
    // m_size.width() - width is never negative, because width was already clamped to at most the
    // picture's width.
    x = std::clamp(x, 0, m_size.width() - width);
    y = std::clamp(y, 0, m_size.height() - height);
    const QRect next(x, y, width, height);
    // An unchanged rectangle emits nothing, so repeated identical calls cost no notifications.
    if (next == m_crop)
        return;
    m_crop = next;
    emit changed();
}

void ImageCropModel::setAspect(const QString &aspect)
{
    m_aspect = aspect;
    if (aspect == QLatin1String("square")) {
        // The square keeps the smaller side around the old centre: a 600×400 crop becomes 400×400
        // with its left edge moved in by about 100, and setCrop then pulls it back inside the
        // picture if needed.
        const int side = std::min(m_crop.width(), m_crop.height());
        const QPoint centre = m_crop.center();
        // Clearing m_crop first makes the equality check in setCrop fail, so the new rectangle is
        // always stored.
        m_crop = QRect();
        setCrop(centre.x() - side / 2, centre.y() - side / 2, side, side);
    } else if (aspect == QLatin1String("original")) {
        m_crop = QRect();
        // Original restarts from the whole picture, which already has the picture's proportions.
        setCrop(0, 0, m_size.width(), m_size.height());
    }
    // Emitted even after setCrop has emitted, so a switch to "free", which touches no rectangle,
    // still notifies the aspect property.
    emit changed();
}

void ImageCropModel::reset()
{
    m_aspect = QStringLiteral("free");
    m_flipH = m_flipV = false;
    // Reset keeps the whole picture again, as the constructor does.
    m_crop = QRect(QPoint(0, 0), m_size);
    emit changed();
}

void ImageCropModel::flipHorizontally()
{
    m_flipH = !m_flipH;
    emit changed();
}

void ImageCropModel::flipVertically()
{
    m_flipV = !m_flipV;
    emit changed();
}

void ImageCropModel::cancel()
{
    // Leaving is refused while a save runs; saveCrop pops the page itself once the file is
    // written.
    if (!m_busy)
        m_ui.navigator.pop();
}

void ImageCropModel::save()
{
    if (m_busy)
        return;
    m_busy = true;
    emit busyChanged();
    // The lambda holds only a QPointer: if the model is destroyed before the task runs, saveCrop
    // is never called.
    runDetached(log, QStringLiteral("Saving the cropped image failed"),
                [self = QPointer<ImageCropModel>(this)]() -> QCoro::Task<> {
                    if (self)
                        co_await self->saveCrop();
                });
}

QCoro::Task<> ImageCropModel::saveCrop()
{
    // Everything needed after the await is copied into locals first. The model can be destroyed
    // while the worker runs, and afterwards only self, checked for null, touches it.
    QPointer<ImageCropModel> self(this);
    const UiContext &ui = m_ui;
    const QString id = m_item.id;
    const QString path = ui.container.read(galleryProvider).galleryItemPath(m_item);
    const QRect crop = m_crop;
    try {
        co_await ImageEditor::applyInBackground(path, crop, m_flipH, m_flipV,
                                                ui.container.read(imageActionServicesProvider).encodePng);
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("The cropped image could not be written"), QString::fromUtf8(e.what()));
        // The error snackbar is shown only while the root UI is still mounted.
        if (ui.isRootMounted())
            ui.snackbars.showError(QStringLiteral("%1: %2").arg(currentTranslations(ui.container)->errors().error(),
                                                                QString::fromUtf8(e.what())));
        if (self) {
            self->m_busy = false;
            emit self->busyChanged();
        }
        co_return;
    }
    // Only a written file gets a new revision: every view then asks for the new picture.
    ui.container.read(galleryImagesProvider).bumpRevision(id);
    // On success busy stays set, because the page is popped. If the model or the root is already
    // gone, nothing more happens.
    if (self && ui.isRootMounted())
        ui.navigator.pop();
}

} // namespace kestrine
