/*
 * Model of the network settings dialog. It keeps the fields as they were when the dialog opened
 * and saves the texts through readNetworkSettingsForm into a single setAll. Any refused multicast
 * group or IP range is reported in one snackbar. The firewall button runs updateFirewallRules with
 * a liveness check tied to this model. showNetworkSettingsDialog turns the dialog's answer into
 * the saved port.
 */
#include "ui/settings/NetworkSettingsDialog.h"

#include "ui/settings/FirewallOutcomeText.h"

#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"

#include "i18n/I18nProviders.h"

#include "core/startup/Logging.h"
#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"

#include <QPointer>
#include <QStringList>

namespace kestrine {

namespace {
constexpr Logger log{"Settings"};
} // namespace

// A snapshot: the properties are CONSTANT, so later settings changes do not reach the open dialog.
NetworkSettingsModel::NetworkSettingsModel(const UiContext &ui, QObject *parent)
    : QObject(parent), m_ui(ui), m_initial(networkSettingsFields(ui.container.read(settingsProvider).state()))
{
}

int NetworkSettingsModel::save(const QString &port, const QString &multicast, const QString &ipRange,
                               bool multicastScan, bool fullNetScan)
{
    // The QML overload maps "nothing stored" to -1 and narrows the port to int.
    const std::optional<std::int64_t> saved = save(NetworkSettingsFields{port, multicast, ipRange, multicastScan, fullNetScan});
    return saved ? static_cast<int>(*saved) : -1;
}

std::optional<std::int64_t> NetworkSettingsModel::save(const NetworkSettingsFields &texts)
{
    SettingsNotifier &settings = m_ui.container.read(settingsProvider);
    // Produces the next settings and refusal flags from the texts and the current state.
    const NetworkSettingsSave form = readNetworkSettingsForm(texts, settings.state());
    // If setAll throws, only its error is shown. The refused group or range messages are then
    // skipped.
    try {
        settings.setAll(form.next);
    } catch (const PreferencesError &e) {
        m_ui.snackbars.showError(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    const auto tr = currentTranslations(m_ui.container);
    QStringList refused;
    if (form.groupRefused)
        refused << tr->errors().invalidMulticastGroup();
    if (form.rangeRefused)
        refused << tr->errors().invalidIpRange();
    // Both refusals share one snackbar, one per line.
    if (!refused.isEmpty())
        m_ui.snackbars.showError(refused.join(QLatin1Char('\n')));
    return form.next.port;
}

void NetworkSettingsModel::updateFirewallRules(const QString &port, const QString &multicast)
{
    runDetached(log, QStringLiteral("Updating the firewall rules failed"),
                [&ui = m_ui, dialog = QPointer<NetworkSettingsModel>(this), port, multicast] {
                    // The dialog counts as mounted while this model still exists.
                    return kestrine::updateFirewallRules(ui, [dialog] { return !dialog.isNull(); }, port, multicast);
                });
}

QCoro::Task<std::optional<std::int64_t>> showNetworkSettingsDialog(const UiContext &ui)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(new NetworkSettingsModel(ui)));
    const std::optional<QVariant> answer = co_await ui.dialogs.open(
        qmlFile(QStringLiteral("Settings"), QStringLiteral("NetworkSettingsDialog.qml")), properties);
    // A dismissal, or any answer that does not convert to qint64, means no saved port.
    if (!answer || !answer->canConvert<qint64>())
        co_return std::nullopt;
    co_return answer->toLongLong();
}

} // namespace kestrine
