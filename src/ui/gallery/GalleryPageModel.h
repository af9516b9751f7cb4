#pragma once

#include "ui/gallery/GalleryRules.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace kestrine {

struct UiContext;
class GalleryImages;

// The gallery tab: the images by source device or the trash, and a selection whose bar shares,
// trashes, restores or deletes. The rows are the shown items.
class GalleryPageModel : public QAbstractListModel {
    Q_OBJECT
    // {label, deviceType (-1 none)} per source, in order.
    Q_PROPERTY(QVariantList sources READ sources NOTIFY viewChanged)
    Q_PROPERTY(int filter READ filter NOTIFY viewChanged)
    // The first chip ("All", or the hint while there is nothing) shows with 0 or more than 1 source.
    Q_PROPERTY(bool showAllChip READ showAllChip NOTIFY viewChanged)
    Q_PROPERTY(bool hasSources READ hasSources NOTIFY viewChanged)
    Q_PROPERTY(bool inTrash READ inTrash NOTIFY viewChanged)
    Q_PROPERTY(int count READ count NOTIFY viewChanged)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY zoomedChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    // "{selected} of {total} selected".
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY selectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, FileNameRole, ThumbnailRole, SelectedRole };

    explicit GalleryPageModel(const UiContext &ui, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList sources() const;
    int filter() const { return m_view.filter; }
    bool showAllChip() const { return m_sources.size() != 1; }
    bool hasSources() const { return !m_sources.isEmpty(); }
    bool inTrash() const { return m_view.filter == kFilterTrash; }
    int count() const { return static_cast<int>(m_view.shown.size()); }
    bool zoomed() const;
    bool selectionMode() const { return m_selectionMode; }
    int selectedCount() const { return static_cast<int>(m_selected.size()); }
    QString selectionText() const;
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    const GalleryItems &shown() const { return m_view.shown; }
    const GallerySources &sourceList() const { return m_sources; }
    const QStringList &selected() const { return m_selected; }
    SavedGalleryFilter savedFilter() const { return m_saved; }

    Q_INVOKABLE int columnsFor(qreal windowWidth) const;

    Q_INVOKABLE void selectFilter(int filter);
    // The trash chip: expired items go first.
    Q_INVOKABLE void openTrash();
    Q_INVOKABLE void tap(int row);
    Q_INVOKABLE void longPress(int row);
    Q_INVOKABLE void endSelection();
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void shareSelected();
    Q_INVOKABLE void trashSelected();
    Q_INVOKABLE void restoreSelected();
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void emptyTrash();

    // The flows, awaitable for tests.
    QCoro::Task<> share();
    QCoro::Task<> moveSelected(bool restore);
    QCoro::Task<> deleteSelection();

signals:
    void viewChanged();
    void zoomedChanged();
    void selectionChanged();
    void busyChanged();

private:
    void recompute();
    void toggle(const QString &id);
    GallerySourceNames sourceNames() const;

    const UiContext &m_ui;
    GalleryImages &m_images;
    GallerySources m_sources;
    GalleryView m_view;
    SavedGalleryFilter m_saved;
    bool m_selectionMode = false;
    QStringList m_selected;
    bool m_busy = false;
    bool m_zoomed = false;
};

} // namespace kestrine
