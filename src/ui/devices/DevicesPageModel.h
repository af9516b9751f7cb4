#pragma once

#include "core/devices/FavoritesStore.h"

#include <QObject>
#include <QString>

namespace kestrine {

class KeyedListModel;
struct UiContext;

// The devices tab: the paired devices in their order, each a tile the user opens for editing,
// removes, or moves (by dragging, or Ctrl+Up/Down on a focused tile).
//
// A drag moves the tile in the page's own copy at once; the store hears of it once, at the drop.
// Meanwhile the copy ignores the store (a scan refreshing an address, a new pairing): the drop
// names the dragged device by its fingerprint in the store's list as it is then, so a list that
// changed under the drag never moves another device.
class DevicesPageModel : public QObject {
    Q_OBJECT
    // Rows: fingerprint (the key), name, deviceType.
    Q_PROPERTY(QObject *devices READ devices CONSTANT)
public:
    explicit DevicesPageModel(const UiContext &ui, QObject *parent = nullptr);
    ~DevicesPageModel() override;

    QObject *devices() const;
    KeyedListModel &list() const { return *m_list; }

    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void remove(int row);

    // A drag of the tile at `row` starts; `moveTo` follows it over other tiles; `drop` ends it.
    Q_INVOKABLE void startDrag(int row);
    Q_INVOKABLE void moveTo(int from, int to);
    Q_INVOKABLE void drop();
    // Ctrl+Up/Down: the tile one place up or down at once; the row it is at afterwards.
    Q_INVOKABLE int moveBy(int row, int delta);

private:
    void follow();
    std::optional<FavoriteDevice> recordAt(int row) const;
    void commitMove(const QString &fingerprint, int to);

    const UiContext &m_ui;
    KeyedListModel *m_list;
    QString m_dragged;
};

} // namespace kestrine
