#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace kestrine {

class KeyedListModel;
struct UiContext;

// The "Add Device" chooser: the nearby devices that are not paired, found by a scan that starts
// when it opens (and by Refresh). A tap asks that device to pair; "Lookup IP Address" goes on to
// the address dialog.
class NearbyChooserModel : public QObject {
    Q_OBJECT
    // Rows: ip (the key), name, deviceType.
    Q_PROPERTY(QObject *devices READ devices CONSTANT)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
public:
    explicit NearbyChooserModel(const UiContext &ui, QObject *parent = nullptr);

    QObject *devices() const;
    KeyedListModel &list() const { return *m_list; }
    bool scanning() const { return m_scanning; }

    // After the dialog's first frame: a full scan, without waiting for it.
    Q_INVOKABLE void dialogShown();
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void lookupAddress();

signals:
    void scanningChanged();
    void closeRequested();

private:
    void follow();

    const UiContext &m_ui;
    KeyedListModel *m_list;
    bool m_scanning = false;
};

// Shows the chooser until it closes.
QCoro::Task<> chooseNearbyDevice(const UiContext &ui);

} // namespace kestrine
