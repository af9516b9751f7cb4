#pragma once

#include "core/gallery/GalleryStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace kestrine {

struct UiContext;
class GalleryImages;

// The viewer's pages and the actions on the shown one. The rows are the items paged through; the
// actions remove and put back rows as the store changes. One action runs at a time: a held Delete
// must not act on the index that the previous one is sliding away from.
class ImageViewerModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentChanged)
    Q_PROPERTY(int count READ count NOTIFY currentChanged)
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY currentChanged)
    Q_PROPERTY(bool inTrash READ inTrash NOTIFY currentChanged)
    Q_PROPERTY(QString daysLeftText READ daysLeftText NOTIFY currentChanged)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, PageRole, FileNameRole };

    ImageViewerModel(const UiContext &ui, GalleryItems items, int index, std::optional<QString> sourceTag,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    int count() const { return static_cast<int>(m_items.size()); }
    QString title() const;
    QString dateText() const;
    bool inTrash() const;
    QString daysLeftText() const;
    bool desktop() const;
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    const GalleryItems &items() const { return m_items; }
    std::optional<QString> sourceTag() const { return m_sourceTag; }

    // How long a slide may take before the flow goes on without the page's word (tests shorten it).
    void setSlideGuard(std::chrono::milliseconds guard) { m_slideGuard.setInterval(guard); }

    // Decodes the page `index` into the cache at `width` × `height` device pixels.
    Q_INVOKABLE void prefetch(int index, int width, int height);
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void close();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void saveAs();
    Q_INVOKABLE void share();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void showDetails();
    Q_INVOKABLE void trash();
    Q_INVOKABLE void restore();
    Q_INVOKABLE void deletePermanently();
    // Delete: deletes in the trash, else moves to the trash.
    Q_INVOKABLE void deleteKey();
    // The page reports that the slide it was asked for has ended.
    Q_INVOKABLE void slideFinished();

    // The flows, awaitable for tests.
    QCoro::Task<> trashCurrent();
    QCoro::Task<> restoreCurrent();
    QCoro::Task<> deleteCurrent();
    QCoro::Task<> undoTrash();
    QCoro::Task<> copyCurrent();
    QCoro::Task<> saveCurrentAs();
    QCoro::Task<> shareCurrent();

signals:
    void currentChanged();
    void busyChanged();
    // Animate to `index` (500 ms, linear), then call slideFinished().
    void slideRequested(int index);
    // Go to `index` at once.
    void jumpRequested(int index);
    void slideDone();

private:
    enum class Change { trash, restore, remove };
    QCoro::Task<> pageAfterChange(Change change);
    // The store step; false when it failed (the user was told).
    bool applyChange(Change change, int index);
    QCoro::Task<> slideTo(int index);
    void removeRow(int index);
    void closeWith(const QString &message);
    void followRevision(const QString &id);

    const UiContext &m_ui;
    GalleryImages &m_images;
    GalleryItems m_items;
    int m_current = 0;
    std::optional<QString> m_sourceTag;
    std::optional<GalleryItem> m_undoItem;
    int m_undoIndex = -1;
    bool m_busy = false;
    QTimer m_slideGuard;
};

} // namespace kestrine
