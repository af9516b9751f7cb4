#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace kestrine {

struct UiContext;

// What the address field asks to probe: the text before the first ":" and, when the part after it
// is a decimal number, that port; else the default port. The text is taken as typed; an empty
// text asks for nothing.
struct AddressInput {
    QString ip;
    std::int64_t port = 0;
    bool operator==(const AddressInput &) const = default;
};
std::optional<AddressInput> parseAddressInput(const QString &text, std::int64_t defaultPort);

// The "Lookup IP Address" dialog: probes the typed address; a device that answers closes the
// dialog and is asked to pair (after the user confirmed in the pairing sheet); no answer shows
// "Failed to connect" under the field and the dialog stays.
class AddDeviceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int port READ port CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
public:
    explicit AddDeviceModel(const UiContext &ui, QObject *parent = nullptr);

    int port() const { return static_cast<int>(m_port); }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }

    Q_INVOKABLE void submit(const QString &text);

signals:
    void changed();
    void closeRequested();

private:
    const UiContext &m_ui;
    std::int64_t m_port;
    bool m_busy = false;
    bool m_failed = false;
};

// Shows the dialog until it closes.
QCoro::Task<> addDeviceByAddress(const UiContext &ui);

} // namespace kestrine
