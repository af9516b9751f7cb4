/*
 * Keeps the gallery tab's rows, source chips, zoom flag and selection in step with the gallery
 * store, favorites, locale, settings and home tab. Each relevant notifier change runs recompute,
 * which derives sources and shown items through GalleryRules from the saved filter. The selection
 * is an ordered list of ids plus a mode flag, separate from the rows; tap, longPress, toggle,
 * selectAll and endSelection edit it and refresh SelectedRole. The share, trash, restore and
 * delete actions are coroutines started through runWhileNotBusy, and on success each ends the
 * selection.
 */
#include "ui/gallery/GalleryPageModel.h"

#include "ui/common/BusyAction.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/dialogs/CommonDialogs.h"
#include "ui/gallery/GalleryImages.h"
#include "ui/viewer/ImageViewer.h"
#include "ui/viewer/actions/ImageActionServices.h"

#include "core/devices/FavoritesStore.h"
#include "core/startup/Logging.h"
#include "core/startup/Platform.h"
#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"
#include "i18n/I18nProviders.h"

#include <QSet>

namespace kestrine {

namespace {
constexpr Logger log{"GalleryPage"};

// A message-less exception falls back to the translated generic error, so a snackbar never shows
// empty text.
QString errorText(const std::exception &e, Container &container)
{
    const QString text = QString::fromUtf8(e.what());
    return text.isEmpty() ? currentTranslations(container)->errors().error() : text;
}
} // namespace

// Every notifier hooked up here re-runs recompute, and the final recompute fills sources and rows
// before any view reads them.
GalleryPageModel::GalleryPageModel(const UiContext &ui, QObject *parent)
    : QAbstractListModel(parent), m_ui(ui), m_images(ui.container.read(galleryImagesProvider))
{
    Container &c = ui.container;
    connect(&c.read(galleryProvider), &Notifier::changed, this, &GalleryPageModel::recompute);
    connect(&c.read(favoritesProvider), &Notifier::changed, this, &GalleryPageModel::recompute);
    connect(&c.read(localeSettingsProvider), &LocaleSettings::currentLocaleChanged, this, &GalleryPageModel::recompute);
    // Zoom is only the boolean galleryZoom > 0; the lambda below emits zoomedChanged only when
    // that boolean flips, so other settings changes, or going from 1 to 2, stay silent.
    m_zoomed = c.read(settingsProvider).state().galleryZoom > 0;
    connect(&c.read(settingsProvider), &Notifier::changed, this, [this] {
        const bool zoomed = m_ui.container.read(settingsProvider).state().galleryZoom > 0;
        if (zoomed == m_zoomed)
            return;
        m_zoomed = zoomed;
        emit zoomedChanged();
    });
    // Leaving the tab ends the selection.
    connect(&c.read(homeTabProvider), &Notifier::changed, this, [this] {
        if (m_ui.container.read(homeTabProvider).state() != HomeTab::gallery)
            endSelection();
    });
    // A new revision for one image refreshes only ThumbnailRole on the rows holding that id; every
    // shown row is scanned because rows are not indexed by id.
    connect(&m_images, &GalleryImages::revisionChanged, this, [this](const QString &id) {
        for (qsizetype row = 0; row < m_view.shown.size(); ++row)
            if (m_view.shown[row].id == id)
                emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)), {ThumbnailRole});
    });
    recompute();
}

// Type names come from the translated list by enum index; an index past the end of the list gives
// an empty string instead of reading out of range.
GallerySourceNames GalleryPageModel::sourceNames() const
{
    const QStringList names = currentTranslations(m_ui.container)->deviceTypes();
    const auto nameOf = [&names](DeviceType type) {
        const auto i = static_cast<qsizetype>(enumIndex(type));
        return i < names.size() ? names[i] : QString();
    };
    return {nameOf(DeviceType::thisDevice), nameOf(DeviceType::unknown),
            m_ui.container.read(deviceInfoProvider).deviceType};
}

void GalleryPageModel::recompute()
{
    const GalleryItems &items = m_ui.container.read(galleryProvider).state();
    GallerySources sources = gallerySources(items, m_ui.container.read(favoritesProvider).state(), sourceNames());
    // Passing m_saved lets galleryView find a chosen source by fingerprint even after sources
    // reorder; the saved filter it returns replaces m_saved, which drops a source that has
    // vanished.
    GalleryView view = galleryView(items, sources, m_saved);
    // A model reset is done only when the shown items differ; the begin and end reset calls must
    // bracket the swap of m_view so views never see new rows before the reset starts.
    const bool rowsChanged = view.shown != m_view.shown;
    if (rowsChanged)
        beginResetModel();
    m_sources = std::move(sources);
    m_saved = view.saved;
    m_view = std::move(view);
    if (rowsChanged)
        endResetModel();
    // A selected item that is no longer shown is no longer selected.
    if (m_selectionMode) {
        // Pruning example: selected [a, b] and shown now [b, c] leaves [b]; if nothing remains the
        // mode ends. selectionChanged is emitted in selection mode even when nothing was pruned.
        QSet<QString> shownIds;
        for (const GalleryItem &item : m_view.shown)
            shownIds.insert(item.id);
        m_selected.removeIf([&shownIds](const QString &id) { return !shownIds.contains(id); });
        if (m_selected.isEmpty())
            m_selectionMode = false;
        emit selectionChanged();
    }
    emit viewChanged();
}

int GalleryPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_view.shown.size());
}

QVariant GalleryPageModel::data(const QModelIndex &index, int role) const
{
    // Guards stale indices that may outlive a reset to fewer rows.
    if (!index.isValid() || index.row() >= m_view.shown.size())
        return {};
    const GalleryItem &item = m_view.shown[index.row()];
    switch (role) {
    case IdRole:
        return item.id;
    case FileNameRole:
        return item.fileName;
    case ThumbnailRole:
        return m_images.thumbnailUrl(item.id);
    case SelectedRole:
        return m_selected.contains(item.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> GalleryPageModel::roleNames() const
{
    // These names are the role names views bind to, so renaming one breaks the delegates that use
    // it.
    return {{IdRole, "itemId"}, {FileNameRole, "fileName"}, {ThumbnailRole, "thumbnail"}, {SelectedRole, "selected"}};
}

QVariantList GalleryPageModel::sources() const
{
    QVariantList list;
    // A source without a known device type reports -1; otherwise its type's enum index.
    for (const GallerySource &source : m_sources)
        list.append(QVariantMap{{QStringLiteral("label"), source.alias},
                                {QStringLiteral("deviceType"),
                                 source.deviceType ? static_cast<int>(enumIndex(*source.deviceType)) : -1}});
    return list;
}

bool GalleryPageModel::zoomed() const { return m_zoomed; }

QString GalleryPageModel::selectionText() const
{
    return currentTranslations(m_ui.container)->gallery().selectedOf(selectedCount(), count());
}

int GalleryPageModel::columnsFor(qreal windowWidth) const { return galleryColumns(windowWidth, isDesktop(), m_zoomed); }

// The selection ends first so ids picked under the old filter never carry over; the chip index is
// mapped to a saved filter before recompute applies it.
void GalleryPageModel::selectFilter(int filter)
{
    endSelection();
    m_saved = savedFilterFor(filter, m_sources);
    recompute();
}

void GalleryPageModel::openTrash()
{
    try {
        // A purge failure is only logged; the trash opens anyway.
        m_ui.container.read(galleryProvider).purgeExpiredTrash();
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("Purging the trash failed"), QString::fromUtf8(e.what()));
    }
    selectFilter(kFilterTrash);
}

void GalleryPageModel::tap(int row)
{
    // Out-of-range rows and taps while busy are ignored; in selection mode a tap toggles the item,
    // otherwise the viewer opens on the shown list at that row.
    if (row < 0 || row >= m_view.shown.size() || m_busy)
        return;
    if (m_selectionMode) {
        toggle(m_view.shown[row].id);
        return;
    }
    openImageViewer(m_ui, m_view.shown, row, std::nullopt);
}

void GalleryPageModel::longPress(int row)
{
    if (row < 0 || row >= m_view.shown.size() || m_busy)
        return;
    const QString id = m_view.shown[row].id;
    // The first long press starts selection with only that item and dismisses snackbars; later
    // ones add an item, and a long press on an already selected item returns without any signal.
    if (!m_selectionMode) {
        m_selectionMode = true;
        m_selected = {id};
        m_ui.snackbars.dismiss();
    } else if (!m_selected.contains(id)) {
        m_selected.append(id);
    } else {
        return;
    }
    emit dataChanged(index(row), index(row), {SelectedRole});
    emit selectionChanged();
}

// Removing the last selected id ends the whole selection, which refreshes every row; otherwise
// only the rows with this id are refreshed.
void GalleryPageModel::toggle(const QString &id)
{
    if (m_selected.contains(id))
        m_selected.removeAll(id);
    else
        m_selected.append(id);
    if (m_selected.isEmpty()) {
        endSelection();
        return;
    }
    for (qsizetype row = 0; row < m_view.shown.size(); ++row)
        if (m_view.shown[row].id == id)
            emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)), {SelectedRole});
    emit selectionChanged();
}

void GalleryPageModel::endSelection()
{
    // Returning early when nothing is selected avoids signalling on every tab change or filter
    // pick.
    if (!m_selectionMode && m_selected.isEmpty())
        return;
    m_selectionMode = false;
    m_selected.clear();
    if (!m_view.shown.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_view.shown.size() - 1)), {SelectedRole});
    emit selectionChanged();
}

void GalleryPageModel::selectAll()
{
    // Acts only in selection mode; the selection is rebuilt as every shown id in row order.
    if (!m_selectionMode)
        return;
    m_selected.clear();
    for (const GalleryItem &item : m_view.shown)
        m_selected.append(item.id);
    if (!m_view.shown.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_view.shown.size() - 1)), {SelectedRole});
    emit selectionChanged();
}

void GalleryPageModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void GalleryPageModel::shareSelected()
{
    // Each action hands runWhileNotBusy a lambda that starts its coroutine on the model, together
    // with the text logged on failure.
    runWhileNotBusy(this, log, QStringLiteral("Sharing failed"), [](GalleryPageModel *m) { return m->share(); });
}

void GalleryPageModel::trashSelected()
{
    runWhileNotBusy(this, log, QStringLiteral("Moving to the trash failed"), [](GalleryPageModel *m) { return m->moveSelected(false); });
}

void GalleryPageModel::restoreSelected()
{
    runWhileNotBusy(this, log, QStringLiteral("Restoring failed"), [](GalleryPageModel *m) { return m->moveSelected(true); });
}

void GalleryPageModel::deleteSelected()
{
    runWhileNotBusy(this, log, QStringLiteral("Deleting failed"), [](GalleryPageModel *m) { return m->deleteSelection(); });
}

// Selects every trash item without entering selection mode, then goes through the same confirmed
// delete; if the user declines, deleteSelection clears these ids again because the mode flag is
// off.
void GalleryPageModel::emptyTrash()
{
    if (!inTrash() || m_busy)
        return;
    m_selected.clear();
    for (const GalleryItem &item : m_view.shown)
        m_selected.append(item.id);
    deleteSelected();
}

QCoro::Task<> GalleryPageModel::share()
{
    // self tells whether the model was destroyed during the await; ui is held in a local reference
    // so the catch block never reads m_ui through a destroyed object.
    QPointer<GalleryPageModel> self(this);
    QStringList paths;
    GalleryNotifier &gallery = m_ui.container.read(galleryProvider);
    // Paths follow selection order; ids no longer among the shown rows give no path.
    for (const QString &id : m_selected)
        for (const GalleryItem &item : m_view.shown)
            if (item.id == id) {
                paths.append(gallery.galleryItemPath(item));
                break;
            }
    const UiContext &ui = m_ui;
    ImageActionServices &services = ui.container.read(imageActionServicesProvider);
    try {
        // Only a true result ends the selection; a false one leaves it as it is.
        const bool shared = co_await services.share(paths);
        if (shared && self)
            self->endSelection();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // An error also ends the selection before the message is shown.
        self->endSelection();
        if (ui.isRootMounted())
            ui.snackbars.showError(errorText(e, ui.container));
    }
}

QCoro::Task<> GalleryPageModel::moveSelected(bool restore)
{
    // Ids are deduplicated into a set, so count is the number of distinct items used in the
    // message.
    const QSet<QString> ids(m_selected.cbegin(), m_selected.cend());
    const int count = static_cast<int>(ids.size());
    GalleryNotifier &gallery = m_ui.container.read(galleryProvider);
    const auto texts = currentTranslations(m_ui.container);
    try {
        // Restoring passes no deletion time and trashing stamps the current UTC time, so both
        // directions use the same moveToTrash call.
        const std::optional<DateTime> value = restore ? std::nullopt : std::optional(gallery.clock().nowUtc());
        gallery.moveToTrash([&ids](const GalleryItem &item) { return ids.contains(item.id); }, value);
    } catch (const std::exception &e) {
        // The selection stays, so the user can try again.
        log.warning(restore ? QStringLiteral("Restoring failed") : QStringLiteral("Moving to the trash failed"),
                    QString::fromUtf8(e.what()));
        m_ui.snackbars.showError(errorText(e, m_ui.container));
        co_return;
    }
    if (m_ui.isRootMounted())
        m_ui.snackbars.showInfo(restore ? texts->messages().restored(count) : texts->messages().movedToTrash(count));
    endSelection();
    co_return;
}

QCoro::Task<> GalleryPageModel::deleteSelection()
{
    // The selection is copied before the dialog so changes to m_selected during the await do not
    // change what gets deleted.
    QPointer<GalleryPageModel> self(this);
    const UiContext &ui = m_ui;
    const QStringList selected = m_selected;
    if (selected.isEmpty())
        co_return;
    const QSet<QString> ids(selected.cbegin(), selected.cend());
    const int count = static_cast<int>(ids.size());
    QString name;
    // The first selected item's file name feeds the message; it stays empty if that item is not
    // shown.
    for (const GalleryItem &item : m_view.shown)
        if (item.id == selected.first()) {
            name = item.fileName;
            break;
        }
    const auto texts = currentTranslations(ui.container);
    const std::optional<bool> answer = co_await showConfirmDialog(ui.dialogs, texts->confirm().deletePermanently(),
                                                                  texts->gallery().filesSelected(count, name));
    if (!self)
        co_return;
    // Both a false answer and a dialog that returns no answer count as declining.
    if (answer != true) {
        // "Empty Trash Now" selected without a bar: nothing stays selected.
        if (!self->m_selectionMode)
            self->m_selected.clear();
        co_return;
    }
    try {
        // Matching on the copied id set deletes exactly the confirmed items; on failure the
        // selection is left as it is.
        ui.container.read(galleryProvider).deleteGalleryItemsWhere(
            [&ids](const GalleryItem &item) { return ids.contains(item.id); });
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("Deleting failed"), QString::fromUtf8(e.what()));
        ui.snackbars.showError(errorText(e, ui.container));
        co_return;
    }
    if (ui.isRootMounted())
        ui.snackbars.showInfo(texts->messages().deletedPermanently(count));
    // self is checked again because the model may have been destroyed while the store deleted.
    if (self)
        self->endSelection();
}

} // namespace kestrine
