/*
 * Backs the image viewer page: a list model of the gallery items paged through, a current index,
 * and the actions on the shown item. Each action runs through runWhileNotBusy. Trash, restore and
 * delete first ask the page to slide to a neighbour through slideRequested, which slideFinished or
 * the guard timer ends. Only then do they change the store through applyChange and drop the row,
 * so the row being removed is no longer on screen. A trash keeps the old item and its row in
 * m_undoItem and m_undoIndex, so undoTrash can put both back. The flows guard themselves with a
 * QPointer, because the page may close while they await.
 */
#include "ui/viewer/ImageViewerModel.h"

#include "ui/common/Navigator.h"
#include "ui/common/SaveFileDialog.h"
#include "ui/common/BusyAction.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/dialogs/CommonDialogs.h"
#include "ui/dialogs/ImageDetailsSheet.h"
#include "ui/gallery/GalleryImages.h"
#include "ui/gallery/GalleryRules.h"
#include "ui/viewer/ImageViewer.h"
#include "ui/viewer/actions/ImageActionServices.h"
#include "ui/viewer/actions/ImageCropModel.h"

#include "core/startup/Logging.h"
#include "core/startup/Platform.h"
#include "core/state/RunDetached.h"
#include "i18n/I18nProviders.h"
#include "i18n/TranslationExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace kestrine {

namespace {
constexpr Logger log{"ImageViewer"};
constexpr std::chrono::milliseconds kSlideGuard{1500};

QString failureText(const std::exception &e, Container &container)
{
    const QString text = QString::fromUtf8(e.what());
    // An exception with no message falls back to the generic translated error, so the snackbar
    // never shows empty text.
    return text.isEmpty() ? currentTranslations(container)->errors().error() : text;
}

// Undoes a move to the trash in the store. False when nothing was put back: the item has left the
// store meanwhile (it must not come back as a ghost), or the write failed (the user was told).
bool putBackFromTrash(const UiContext &ui, const GalleryItem &item)
{
    try {
        return ui.container.read(galleryProvider).replaceGalleryItem(item);
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("The gallery could not be changed"), QString::fromUtf8(e.what()));
        // The error is shown only while the window is mounted; it is logged in every case.
        if (ui.isRootMounted())
            ui.snackbars.showError(failureText(e, ui.container));
        return false;
    }
}
} // namespace

void openImageViewer(const UiContext &ui, const GalleryItems &items, int index, const std::optional<QString> &sourceTag)
{
    // With no items or no mounted window, no model is created.
    if (items.isEmpty() || !ui.isRootMounted())
        return;
    // The index is clamped into range: with three items, 7 opens the last and -2 opens the first.
    auto *model = new ImageViewerModel(ui, items, std::clamp(index, 0, static_cast<int>(items.size() - 1)), sourceTag);
    // Held by the navigator until the page adopts it, as a route's own model is.
    model->setParent(&ui.navigator);
    // C++ ownership keeps the QML engine from collecting the model while the navigator is its
    // parent.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    if (!ui.navigator.push(QString::fromLatin1(kImageViewerRoute),
                           {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}}))
        delete model;
}

ImageViewerModel::ImageViewerModel(const UiContext &ui, GalleryItems items, int index, std::optional<QString> sourceTag,
                                   QObject *parent)
    : QAbstractListModel(parent), m_ui(ui), m_images(ui.container.read(galleryImagesProvider)),
      m_items(std::move(items)), m_current(index), m_sourceTag(std::move(sourceTag))
{
    // The guard ends a slide that the page never reports. Its timeout emits slideDone, which
    // slideTo awaits, so a flow cannot wait forever.
    m_slideGuard.setSingleShot(true);
    m_slideGuard.setInterval(kSlideGuard);
    connect(&m_slideGuard, &QTimer::timeout, this, &ImageViewerModel::slideDone);
    // When an item's picture changes, followRevision refreshes only PageRole for the matching
    // rows.
    connect(&m_images, &GalleryImages::revisionChanged, this, &ImageViewerModel::followRevision);
}

int ImageViewerModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant ImageViewerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const GalleryItem &item = m_items[index.row()];
    switch (role) {
    case IdRole:
        return item.id;
    case PageRole:
        return m_images.pageUrl(item.id);
    case FileNameRole:
        return item.fileName;
    default:
        return {};
    }
}

QHash<int, QByteArray> ImageViewerModel::roleNames() const
{
    // These are the names the QML delegates read the roles by.
    return {{IdRole, "itemId"}, {PageRole, "picture"}, {FileNameRole, "fileName"}};
}

void ImageViewerModel::followRevision(const QString &id)
{
    // The loop does not stop at the first match, so every row with that id is refreshed.
    for (qsizetype row = 0; row < m_items.size(); ++row)
        if (m_items[row].id == id)
            emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)), {PageRole});
}

void ImageViewerModel::setCurrentIndex(int index)
{
    if (m_items.isEmpty())
        return;
    // Out-of-range requests are clamped, and a request that changes nothing emits no
    // currentChanged.
    index = std::clamp(index, 0, static_cast<int>(m_items.size() - 1));
    if (index == m_current)
        return;
    m_current = index;
    emit currentChanged();
}

QString ImageViewerModel::title() const
{
    if (m_items.isEmpty())
        return {};
    const GalleryItem &item = m_items[m_current];
    // An alias comes first. Otherwise the title is the translated name of this device's type,
    // looked up by the enum's index, or empty text if the list is shorter.
    if (item.alias)
        return *item.alias;
    const QStringList names = currentTranslations(m_ui.container)->deviceTypes();
    const auto i = static_cast<qsizetype>(enumIndex(DeviceType::thisDevice));
    return i < names.size() ? names[i] : QString();
}

QString ImageViewerModel::dateText() const
{
    if (m_items.isEmpty())
        return {};
    // The stored instant is shown in local time, as year-month-day and a 24-hour clock with
    // seconds.
    return QDateTime::fromMSecsSinceEpoch(m_items[m_current].timestamp.millisecondsSinceEpoch())
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool ImageViewerModel::inTrash() const { return !m_items.isEmpty() && m_items[m_current].whenDeleted.has_value(); }

QString ImageViewerModel::daysLeftText() const
{
    if (!inTrash())
        return {};
    // Days are counted from the store's clock, the same clock applyChange uses to stamp
    // whenDeleted.
    const DateTime now = m_ui.container.read(galleryProvider).clock().nowUtc();
    return currentTranslations(m_ui.container)->gallery().daysLeft(trashDaysLeft(*m_items[m_current].whenDeleted, now));
}

bool ImageViewerModel::desktop() const { return isDesktop(); }

void ImageViewerModel::prefetch(int index, int width, int height)
{
    // Rows out of range and non-positive sizes are ignored.
    if (index < 0 || index >= m_items.size() || width <= 0 || height <= 0)
        return;
    m_images.prefetchPage(m_items[index].id, QSize(width, height));
}

void ImageViewerModel::next()
{
    // Only asks the page for a slide and leaves m_current unchanged here. With no items, size() -
    // 1 is -1, so nothing is requested.
    if (!m_busy && m_current < m_items.size() - 1)
        emit slideRequested(m_current + 1);
}

void ImageViewerModel::previous()
{
    if (!m_busy && m_current > 0)
        emit slideRequested(m_current - 1);
}

void ImageViewerModel::close()
{
    if (m_ui.isRootMounted())
        m_ui.navigator.pop();
}

void ImageViewerModel::closeWith(const QString &message)
{
    // The context is read into a local before close(), so the snackbar call touches no member
    // after the page is popped.
    const UiContext &ui = m_ui;
    close();
    if (ui.isRootMounted())
        ui.snackbars.showInfo(message);
}

void ImageViewerModel::slideFinished()
{
    // Stopping the guard keeps it from emitting a second slideDone later.
    m_slideGuard.stop();
    emit slideDone();
}

QCoro::Task<> ImageViewerModel::slideTo(int index)
{
    // The guard starts before the request, so a page that never answers still releases the await
    // after kSlideGuard, 1500 ms.
    m_slideGuard.start();
    emit slideRequested(index);
    co_await qCoro(this, &ImageViewerModel::slideDone);
}

void ImageViewerModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ImageViewerModel::copy()
{
    // Each action passes runWhileNotBusy a log text for failures and the flow to run. m_busy, set
    // through setBusy, is also checked by next(), previous() and edit().
    runWhileNotBusy(this, log, QStringLiteral("Copying failed"), [](ImageViewerModel *m) { return m->copyCurrent(); });
}

void ImageViewerModel::saveAs()
{
    runWhileNotBusy(this, log, QStringLiteral("Saving a copy failed"), [](ImageViewerModel *m) { return m->saveCurrentAs(); });
}

void ImageViewerModel::share()
{
    runWhileNotBusy(this, log, QStringLiteral("Sharing failed"), [](ImageViewerModel *m) { return m->shareCurrent(); });
}

void ImageViewerModel::trash()
{
    runWhileNotBusy(this, log, QStringLiteral("Moving to the trash failed"), [](ImageViewerModel *m) { return m->trashCurrent(); });
}

void ImageViewerModel::restore()
{
    runWhileNotBusy(this, log, QStringLiteral("Restoring failed"), [](ImageViewerModel *m) { return m->restoreCurrent(); });
}

void ImageViewerModel::deletePermanently()
{
    runWhileNotBusy(this, log, QStringLiteral("Deleting failed"), [](ImageViewerModel *m) { return m->deleteCurrent(); });
}

void ImageViewerModel::deleteKey()
{
    if (inTrash())
        deletePermanently();
    else
        trash();
}

void ImageViewerModel::showDetails()
{
    if (m_items.isEmpty())
        return;
    runDetached(log, QStringLiteral("Showing the image details failed"),
                [&ui = m_ui, item = m_items[m_current]] { return showImageDetails(ui, item); });
}

void ImageViewerModel::edit()
{
    // No crop editor opens while a flow runs or when there is no item.
    if (m_busy || m_items.isEmpty())
        return;
    const GalleryItem &item = m_items[m_current];
    auto *crop = new ImageCropModel(m_ui, item);
    crop->setParent(&m_ui.navigator);
    QQmlEngine::setObjectOwnership(crop, QQmlEngine::CppOwnership);
    // Uses the same ownership steps as openImageViewer: the navigator as parent, C++ ownership,
    // and a delete if the push fails.
    if (!m_ui.navigator.push(QString::fromLatin1(kImageCropRoute), {{QStringLiteral("model"), QVariant::fromValue<QObject *>(crop)}}))
        delete crop;
}

void ImageViewerModel::removeRow(int index)
{
    // The last row is never removed. With a single item, pageAfterChange closes the viewer
    // instead, so the list never becomes empty.
    if (m_items.size() <= 1)
        return;
    beginRemoveRows({}, index, index);
    m_items.removeAt(index);
    endRemoveRows();
    // The current index is pulled back when it points past the end: with five rows and current 4,
    // removing row 4 leaves current 3.
    if (m_current >= m_items.size())
        m_current = static_cast<int>(m_items.size() - 1);
    emit currentChanged();
}

bool ImageViewerModel::applyChange(Change change, int index)
{
    GalleryNotifier &gallery = m_ui.container.read(galleryProvider);
    // This is a copy, because removeRow drops the row a reference would point into.
    const GalleryItem item = m_items[index];
    try {
        if (change == Change::remove) {
            gallery.deleteGalleryItem(item.id);
        } else {
            GalleryItem changed = item;
            // Restore clears whenDeleted, and trash stamps it with the store's clock.
            changed.whenDeleted = change == Change::restore ? std::nullopt : std::optional(gallery.clock().nowUtc());
            gallery.replaceGalleryItem(changed);
            // The undo record is also written for a restore, but pageAfterChange offers Undo only
            // after a trash.
            m_undoIndex = index;
            m_undoItem = item;
        }
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("The gallery could not be changed"), QString::fromUtf8(e.what()));
        if (m_ui.isRootMounted())
            m_ui.snackbars.showError(failureText(e, m_ui.container));
        return false;
    }
    // The row goes only after the store accepted the change, so a failure leaves the pages as they
    // were.
    removeRow(index);
    return true;
}

QCoro::Task<> ImageViewerModel::pageAfterChange(Change change)
{
    // self is checked after each await, because the page can close while the slide runs.
    QPointer<ImageViewerModel> self(this);
    const UiContext &ui = m_ui;
    const auto texts = currentTranslations(ui.container);
    const QString message = change == Change::trash     ? texts->messages().movedToTrash(1)
                            : change == Change::restore ? texts->messages().restored(1)
                                                        : texts->messages().deletedPermanently(1);
    // The index and count are read before any await; the slide goes to a neighbour so the row that
    // leaves is off screen.
    const int i = m_current;
    const int n = count();
    // A later item exists: slide forward, remove row i, and the next item has moved to i, so jump
    // there without animation. At 2 of 5, the page slides to 3, row 2 is removed, and it jumps to
    // 2.
    if (i < n - 1) {
        co_await slideTo(i + 1);
        if (!self || !self->applyChange(change, i))
            co_return;
        emit self->jumpRequested(i);
        self->setCurrentIndex(i);
    } else if (i < 1) {
        if (!applyChange(change, i))
            co_return;
        closeWith(message);
        co_return;
    } else {
        // The last of several items: slide back to i - 1. removeRow then clamps the index, so 4 of
        // 5 becomes 3.
        co_await slideTo(i - 1);
        if (!self || !self->applyChange(change, i))
            co_return;
    }
    // The message needs both a mounted window and a live viewer.
    if (!ui.isRootMounted() || !self)
        co_return;
    if (change == Change::trash && self->m_undoItem) {
        // The message outlives the viewer: closed meanwhile, Undo still takes the image out of
        // the trash, and the gallery shows it again.
        ui.snackbars.showInfo(message, texts->common().undo(), [self, &ui, item = *self->m_undoItem] {
            if (self) {
                // While the viewer lives, undo re-inserts the row through undoTrash under the busy
                // rule. Otherwise only the store is changed and the restored message is shown.
                runWhileNotBusy(self.data(), log, QStringLiteral("Undoing failed"), [](ImageViewerModel *m) { return m->undoTrash(); });
            } else if (putBackFromTrash(ui, item) && ui.isRootMounted()) {
                ui.snackbars.showInfo(currentTranslations(ui.container)->messages().restored(1));
            }
        });
    } else {
        ui.snackbars.showInfo(message);
    }
}

QCoro::Task<> ImageViewerModel::trashCurrent() { return pageAfterChange(Change::trash); }

QCoro::Task<> ImageViewerModel::restoreCurrent() { return pageAfterChange(Change::restore); }

QCoro::Task<> ImageViewerModel::deleteCurrent()
{
    QPointer<ImageViewerModel> self(this);
    const auto texts = currentTranslations(m_ui.container);
    // The flow goes on only when the answer is true, so an empty answer or No stops it.
    const std::optional<bool> answer = co_await showConfirmDialog(
        m_ui.dialogs, texts->confirm().deletePermanently(), texts->gallery().filesSelected(1, m_items[m_current].fileName));
    if (!self || answer != true)
        co_return;
    co_await self->pageAfterChange(Change::remove);
}

QCoro::Task<> ImageViewerModel::undoTrash()
{
    QPointer<ImageViewerModel> self(this);
    // Undo works once: the record is cleared before the store write, so a second tap finds
    // nothing.
    if (m_undoIndex < 0 || !m_undoItem)
        co_return;
    const GalleryItem item = *m_undoItem;
    // The saved row is capped at the current count, because rows may have been removed since.
    const int pos = std::min(m_undoIndex, count());
    // Undo at 2 while showing 2, the former 3: the insert pushes the shown page to 3, so current
    // moves on and jumps there before sliding back to 2.
    const bool wasCurrentAfter = pos <= m_current;
    m_undoItem.reset();
    m_undoIndex = -1;
    // If the store does not take the item back, the rows stay as they are.
    if (!putBackFromTrash(m_ui, item))
        co_return;
    beginInsertRows({}, pos, pos);
    m_items.insert(pos, item);
    endInsertRows();
    if (wasCurrentAfter) {
        // The page that was shown moved one on.
        m_current += 1;
        emit jumpRequested(m_current);
    }
    emit currentChanged();
    co_await slideTo(pos);
    if (!self)
        co_return;
    self->setCurrentIndex(pos);
    if (self->m_ui.isRootMounted())
        self->m_ui.snackbars.showInfo(currentTranslations(self->m_ui.container)->messages().restored(1));
}

QCoro::Task<> ImageViewerModel::copyCurrent()
{
    QPointer<ImageViewerModel> self(this);
    const UiContext &ui = m_ui;
    // The path is resolved before the await, so a page change during the copy does not change
    // which file is copied.
    const QString path = ui.container.read(galleryProvider).galleryItemPath(m_items[m_current]);
    bool copied = false;
    try {
        // A thrown error counts as not copied: it is logged and the failure text is shown, as for
        // a false result.
        copied = co_await ui.container.read(imageActionServicesProvider).copyImage(path);
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("Copying the image failed"), QString::fromUtf8(e.what()));
    }
    if (!self || !ui.isRootMounted())
        co_return;
    const auto texts = currentTranslations(ui.container);
    if (copied)
        ui.snackbars.showInfo(texts->messages().copiedToClipboard());
    else
        ui.snackbars.showError(texts->errors().failedToCopy());
}

QCoro::Task<> ImageViewerModel::saveCurrentAs()
{
    QPointer<ImageViewerModel> self(this);
    const UiContext &ui = m_ui;
    const GalleryItem item = m_items[m_current];
    const QString path = ui.container.read(galleryProvider).galleryItemPath(item);
    ImageActionServices &services = ui.container.read(imageActionServicesProvider);
    // The dialog suggests the item's file name in the folder userFolderOrHome gives for pictures.
    const QString folder = userFolderOrHome(QStandardPaths::PicturesLocation);
    // The viewer may be gone when the dialog answers.
    const std::optional<QString> chosen = co_await services.saveFileDialog(QDir(folder).filePath(item.fileName));
    // On a cancel, or if the viewer closed while the dialog was open, nothing is written.
    if (!chosen || !self)
        co_return;
    try {
        QFile source(path);
        // An unreadable source becomes an exception, so it shares the error path with a failed
        // write.
        if (!source.open(QIODevice::ReadOnly))
            throw std::runtime_error(source.errorString().toStdString());
        // The user agreed to replace an existing file; it is replaced whole or not at all.
        writeFileReplacing(*chosen, source.readAll());
    } catch (const std::exception &e) {
        if (ui.isRootMounted())
            ui.snackbars.showError(failureText(e, ui.container));
        co_return;
    }
    if (!ui.isRootMounted())
        co_return;
    const auto texts = currentTranslations(ui.container);
    // The Open action captures the services by reference and the saved path as a file URL.
    ui.snackbars.showInfo(texts->messages().imageSaved(), texts->common().open(),
                          [&services, url = QUrl::fromLocalFile(*chosen)] { services.openUrl(url); });
    co_return;
}

QCoro::Task<> ImageViewerModel::shareCurrent()
{
    QPointer<ImageViewerModel> self(this);
    const UiContext &ui = m_ui;
    QStringList paths;
    paths.append(ui.container.read(galleryProvider).galleryItemPath(m_items[m_current]));
    try {
        // Errors are shown only while the viewer and the window remain. A false result from share
        // shows nothing.
        co_await ui.container.read(imageActionServicesProvider).share(paths);
    } catch (const std::exception &e) {
        if (self && ui.isRootMounted())
            ui.snackbars.showError(failureText(e, ui.container));
    }
}

} // namespace kestrine
