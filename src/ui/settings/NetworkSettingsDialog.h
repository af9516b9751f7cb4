#pragma once

#include "ui/settings/NetworkSettingsForm.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace kestrine {

struct UiContext;

// The network settings dialog: the fields as they open, and the save that checks every field
// first and then writes them all at once.
class NetworkSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString port READ port CONSTANT)
    Q_PROPERTY(QString multicast READ multicast CONSTANT)
    Q_PROPERTY(QString ipRange READ ipRange CONSTANT)
    Q_PROPERTY(bool multicastScan READ multicastScan CONSTANT)
    Q_PROPERTY(bool fullNetScan READ fullNetScan CONSTANT)
public:
    explicit NetworkSettingsModel(const UiContext &ui, QObject *parent = nullptr);

    QString port() const { return m_initial.port; }
    QString multicast() const { return m_initial.multicast; }
    QString ipRange() const { return m_initial.ipRange; }
    bool multicastScan() const { return m_initial.multicastScan; }
    bool fullNetScan() const { return m_initial.fullNetScan; }

    // Stores the fields and answers the port to restart the server on; -1 when the preferences
    // refused the write (shown; nothing is stored, the dialog stays open). A refused group or
    // range is shown as well, the rest is stored.
    Q_INVOKABLE int save(const QString &port, const QString &multicast, const QString &ipRange, bool multicastScan,
                         bool fullNetScan);
    std::optional<std::int64_t> save(const NetworkSettingsFields &texts);

    // "Update Firewall Rules": opens the ports as typed, saving nothing; how that ended shows
    // over the dialog while it is still open.
    Q_INVOKABLE void updateFirewallRules(const QString &port, const QString &multicast);

private:
    const UiContext &m_ui;
    NetworkSettingsFields m_initial;
};

// The saved port, or none when the dialog was dismissed.
QCoro::Task<std::optional<std::int64_t>> showNetworkSettingsDialog(const UiContext &ui);

} // namespace kestrine
