/*
 * Runs the "Lookup IP Address" dialog. The typed text is parsed into an address and port, and that
 * address is probed. When a device answers, the dialog is closed and a pair request is sent. When
 * none answers, the model is marked failed so the dialog can say so. While a probe runs, m_busy
 * blocks further submits. The probe runs detached and holds the model only through a QPointer, so
 * a dialog closed mid-probe is never touched. addDeviceByAddress creates the model and opens the
 * dialog with it.
 */
#include "ui/pairing/AddDeviceModel.h"

#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"
#include "ui/common/UiContext.h"

#include "network/discovery/DiscoveryProbes.h"
#include "network/pairing/PairingRequests.h"

#include "core/startup/Logging.h"
#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace kestrine {

namespace {

constexpr Logger log{"AddDevice"};

// An empty text is not a number. Only the ASCII digits 0–9 count, so signs, spaces and other digit
// scripts all fail.
bool isDecimal(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::optional<AddressInput> parseAddressInput(const QString &text, std::int64_t defaultPort)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char(':'));
    AddressInput input{parts.first(), defaultPort};
    // Digits only: " 8080", "+8080" and "-1" are no port. A number too large for any port stays
    // as it is and fails the probe, as an address that cannot be reached does.
    bool ok = false;
    if (parts.size() >= 2 && isDecimal(parts.at(1))) {
        const std::int64_t port = parts.at(1).toLongLong(&ok);
        // With digits only, toLongLong can fail only on overflow. "99999999999999999999" therefore
        // becomes INT64_MAX rather than the default port.
        input.port = ok ? port : std::numeric_limits<std::int64_t>::max();
    }
    return input;
}

// The port is read from the settings once. It is both the dialog's shown default and the default
// for every later parse.
AddDeviceModel::AddDeviceModel(const UiContext &ui, QObject *parent)
    : QObject(parent), m_ui(ui), m_port(ui.container.read(settingsProvider).state().port)
{
}

void AddDeviceModel::submit(const QString &text)
{
    // A submit during a running probe is ignored. An empty text changes no state at all.
    if (m_busy)
        return;
    const std::optional<AddressInput> parsed = parseAddressInput(text, m_port);
    if (!parsed)
        return;
    m_busy = true;
    emit changed();
    runDetached(log, QStringLiteral("Looking up the address failed"),
                [&context = m_ui, page = QPointer(this), address = *parsed]() -> QCoro::Task<> {
                    // The inner coroutine takes the context, the page pointer and the address as
                    // parameters. That stores them in its own frame instead of relying on the
                    // closure that created it.
                    return [](const UiContext &ui, QPointer<AddDeviceModel> self, AddressInput input) -> QCoro::Task<> {
                        Container &ref = ui.container;
                        const std::optional<Device> device =
                            co_await ref.read(discoveryProbesProvider).probeDeviceInfo(input.ip, input.port, true, std::nullopt);
                        // No answer: busy is cleared and failed is set, but only if the model
                        // still exists.
                        if (!device) {
                            if (self) {
                                self->m_busy = false;
                                self->m_failed = true;
                                emit self->changed();
                            }
                            co_return;
                        }
                        // A dialog the user closed meanwhile took the pairing back with it.
                        if (!self)
                            co_return;
                        // The dialog is asked to close before the pair request is awaited. The
                        // request uses the copied device and container, not the model.
                        emit self->closeRequested();
                        co_await sendPairRequest(ref, *device, true);
                    }(context, page, address);
                });
}

QCoro::Task<> addDeviceByAddress(const UiContext &ui)
{
    QVariantMap properties;
    // The model is created without a parent and handed to the dialog as its "model" property.
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(new AddDeviceModel(ui)));
    co_await ui.dialogs.open(qmlFile(QStringLiteral("Pairing"), QStringLiteral("AddDeviceDialog.qml")), properties);
}

} // namespace kestrine
