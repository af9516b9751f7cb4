/*
 * Backs the capture tab: it reads the capture-device, server, progress, settings and device-info
 * state from the container and exposes them as properties and two keyed row lists. refresh
 * rebuilds both lists whole from the current device view. Device changes call it at once, while
 * server and progress changes go through a single-shot timer so that bursts collapse. User actions
 * start detached tasks that hold the container or a QPointer to the model, so a task that outlives
 * the page does not touch it. m_mode mirrors the process-wide selected mode, and
 * m_capturingThisDevice blocks a second local capture.
 */
#include "ui/capture/CapturePageModel.h"

#include "ui/capture/LocalCapture.h"
#include "ui/common/KeyedListModel.h"
#include "ui/common/Navigator.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/devices/DeviceActions.h"
#include "ui/devices/DeviceRules.h"

#include "network/capture/CaptureDevices.h"
#include "network/capture/CaptureRequests.h"
#include "network/discovery/NetworkReactions.h"
#include "network/pairing/FavoriteActions.h"
#include "network/server/ServerNotifier.h"
#include "network/transfers/TransferProgress.h"

#include "i18n/I18nProviders.h"

#include "core/startup/Logging.h"
#include "core/startup/Platform.h"
#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"

#include <QPointer>

#include <algorithm>

namespace kestrine {

// The factory seeds the process-wide mode from the stored setting; selectCaptureMode writes into
// it directly.
const Provider<SelectedCaptureMode> selectedCaptureModeProvider{
    "selectedCaptureModeProvider", [](Container &c) {
        return std::make_shared<SelectedCaptureMode>(SelectedCaptureMode{c.read(settingsProvider).state().captureMode});
    }};

namespace {

constexpr Logger log{"CapturePage"};
// The timer is single-shot and is not restarted while running, so changes at 0, 30 and 80 ms
// produce one refresh at 100 ms.
constexpr std::chrono::milliseconds kProgressInterval{100};

// A device is paired when a favourite has the same fingerprint; the first match is copied out, or
// nullopt when there is none.
std::optional<FavoriteDevice> recordOf(const FavoriteDevices &favorites, const QString &fingerprint)
{
    const auto it = std::find_if(favorites.begin(), favorites.end(),
                                 [&](const FavoriteDevice &f) { return f.fingerprint == fingerprint; });
    return it == favorites.end() ? std::nullopt : std::optional(*it);
}

// The visible list is searched before the hidden one, so a fingerprint found in both resolves to
// the visible entry.
std::optional<Device> deviceOf(const CaptureDevicesView &view, const QString &fingerprint)
{
    for (const QList<Device> *list : {&view.visibleDevices, &view.hiddenDevices}) {
        const auto it = std::find_if(list->begin(), list->end(), [&](const Device &d) { return d.fingerprint == fingerprint; });
        if (it != list->end())
            return *it;
    }
    return std::nullopt;
}

// These role names must match the keys that refresh puts in every row map, with fingerprint as the
// key role.
const QByteArrayList kCardRoles{"fingerprint", "label", "modelText", "ip", "deviceType", "monitor", "progress"};

} // namespace

CapturePageModel::CapturePageModel(const UiContext &ui, QObject *parent)
    : QObject(parent), m_ui(ui), m_mode(ui.container.read(selectedCaptureModeProvider).mode),
      m_shown(new KeyedListModel("fingerprint", kCardRoles, this)),
      m_hidden(new KeyedListModel("fingerprint", kCardRoles, this)),
      m_thisDeviceMonitor(kestrine::thisDeviceMonitor(std::nullopt, monitorCount()))
{
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(kProgressInterval);
    connect(&m_progressTimer, &QTimer::timeout, this, &CapturePageModel::refresh);
    Container &c = ui.container;
    // Device list changes refresh at once, and server and progress changes only schedule a
    // refresh. Settings changes re-announce this device's properties without rebuilding any rows.
    connect(&c.read(captureDevicesProvider), &Notifier::changed, this, &CapturePageModel::refresh);
    connect(&c.read(serverProvider), &Notifier::changed, this, &CapturePageModel::scheduleProgress);
    connect(&c.read(progressProvider), &Notifier::changed, this, &CapturePageModel::scheduleProgress);
    connect(&c.read(settingsProvider), &Notifier::changed, this, &CapturePageModel::thisDeviceChanged);
    refresh();
}

CapturePageModel::~CapturePageModel() = default;

QObject *CapturePageModel::shownDevices() const { return m_shown; }
QObject *CapturePageModel::hiddenDevices() const { return m_hidden; }

// This is read live each time; QML re-reads it on devicesChanged, which refresh emits.
bool CapturePageModel::scanning() const { return m_ui.container.read(captureDevicesProvider).state().scanningNow; }

QVariantList CapturePageModel::hiddenTypes() const
{
    QVariantList types;
    for (DeviceType type : m_ui.container.read(captureDevicesProvider).state().hiddenDeviceTypes)
        types << static_cast<int>(type);
    return types;
}

QVariantList CapturePageModel::filterTypes() const
{
    QVariantList types;
    for (DeviceType type : filterDeviceTypes(isDesktop()))
        types << static_cast<int>(type);
    return types;
}

bool CapturePageModel::thisDeviceHidden() const
{
    return m_ui.container.read(captureDevicesProvider).state().hiddenDeviceTypes.contains(DeviceType::thisDevice);
}

bool CapturePageModel::showIllustration() const
{
    const CaptureDevicesView &view = m_ui.container.read(captureDevicesProvider).state();
    return showNoDevicesIllustration(!view.visibleDevices.isEmpty(), isDesktop(), thisDeviceHidden(), view.scanningNow);
}

// Off the desktop, both this and thisDeviceInHidden are false, so the card appears in neither
// section.
bool CapturePageModel::thisDeviceShown() const { return isDesktop() && !thisDeviceHidden(); }
bool CapturePageModel::thisDeviceInHidden() const { return isDesktop() && thisDeviceHidden(); }

QString CapturePageModel::thisDeviceAddress() const { return m_ui.container.read(settingsProvider).state().deviceName; }

QString CapturePageModel::thisDeviceModel() const { return m_ui.container.read(deviceInfoProvider).deviceModel; }

std::optional<std::int64_t> CapturePageModel::monitorCount() const
{
    return m_ui.container.read(deviceInfoProvider).monitorCount;
}

int CapturePageModel::thisDeviceMonitor() const
{
    // -1 means no monitor: mode 1 grabs the foreground window, and mode 0 with no chosen monitor
    // has nothing to show.
    return m_mode == 0 && m_thisDeviceMonitor ? *m_thisDeviceMonitor : -1;
}

void CapturePageModel::refresh()
{
    Container &c = m_ui.container;
    const CaptureDevicesView &view = c.read(captureDevicesProvider).state();
    const std::optional<ServerState> &server = c.read(serverProvider).state();
    // Without server state there is no receive session, so every card's progress is -1.
    const std::optional<ReceiveSessionState> session = server ? server->session : std::nullopt;
    const TransferProgress &progress = c.read(progressProvider).state();
    const QStringList typeNames = currentTranslations(c)->deviceTypes();
    auto rowsOf = [&](const QList<Device> &devices) {
        QList<QVariantMap> rows;
        for (const Device &device : devices) {
            // The paired record, when there is one, feeds both the label and the monitor column.
            const std::optional<FavoriteDevice> record = recordOf(view.favorites, device.fingerprint);
            rows << QVariantMap{
                {QStringLiteral("fingerprint"), device.fingerprint},
                {QStringLiteral("label"), deviceCardLabel(device, record)},
                {QStringLiteral("modelText"), deviceModelText(device, typeNames)},
                {QStringLiteral("ip"), device.ip},
                {QStringLiteral("deviceType"), static_cast<int>(device.deviceType)},
                {QStringLiteral("monitor"), deviceCardMonitor(m_mode, device, record).value_or(-1)},
                {QStringLiteral("progress"), receiveProgress(session, progress, device.ip).value_or(-1.0)},
            };
        }
        return rows;
    };
    // Both lists are replaced whole on every refresh, hidden devices included. One devicesChanged
    // then covers every property that notifies on it.
    m_shown->setRows(rowsOf(view.visibleDevices));
    m_hidden->setRows(rowsOf(view.hiddenDevices));
    emit devicesChanged();
}

void CapturePageModel::scheduleProgress()
{
    // Only an idle timer is started, so later changes never push back a countdown that is already
    // running.
    if (!m_progressTimer.isActive())
        m_progressTimer.start();
}

void CapturePageModel::pageShown()
{
    // The outer lambda returns a coroutine from an immediately called captureless lambda whose
    // parameters are copied into the coroutine frame. Captures of a coroutine lambda would live in
    // the lambda object and dangle once that object is gone.
    runDetached(log, QStringLiteral("The capture page's first frame failed"),
                [&container = m_ui.container, page = QPointer<CapturePageModel>(this)] {
        return [](Container &ref, QPointer<CapturePageModel> self) -> QCoro::Task<> {
            co_await ref.read(networkReactionsProvider).recheckNearbyDevicesAction();
            // The page may have been destroyed during the recheck; in that case the stored mode is
            // left as it is.
            if (!self)
                co_return;
            // The stored mode follows the selector.
            ref.read(settingsProvider).setCaptureMode(ref.read(selectedCaptureModeProvider).mode);
        }(container, page);
    });
}

void CapturePageModel::selectCaptureMode(int mode)
{
    // Only modes 0 and 1 exist; any other value is ignored without a message.
    if (mode != 0 && mode != 1)
        return;
    // The shared mode is written even when it is unchanged. The signals and the rebuild happen
    // only on a real change, because the monitor column depends on the mode.
    m_ui.container.read(selectedCaptureModeProvider).mode = mode;
    if (mode != m_mode) {
        m_mode = mode;
        emit captureModeChanged();
        emit thisDeviceChanged();
        refresh();
    }
    // A failed save shows the error but keeps the new mode, both in memory and on screen.
    try {
        m_ui.container.read(settingsProvider).setCaptureMode(mode);
    } catch (const std::exception &e) {
        m_ui.snackbars.showError(QString::fromUtf8(e.what()));
    }
}

void CapturePageModel::rescan()
{
    runDetached(log, QStringLiteral("Scanning failed"), [&ref = m_ui.container] { return rescanNearbyDevices(ref); });
}

void CapturePageModel::toggleDeviceType(int type)
{
    // Valid types run from 0 up to the value of thisDevice; any index outside that range is
    // ignored.
    if (type < 0 || type > static_cast<int>(DeviceType::thisDevice))
        return;
    if (!toggleHiddenDeviceType(m_ui, static_cast<DeviceType>(type)))
        emit devicesChanged(); // the menu's boxes show the stored set again
}

void CapturePageModel::capture(const QString &fingerprint)
{
    const CaptureDevicesView &view = m_ui.container.read(captureDevicesProvider).state();
    const std::optional<Device> device = deviceOf(view, fingerprint);
    // A fingerprint no longer in either list, such as one from a card removed in the meantime,
    // does nothing.
    if (!device)
        return;
    const std::optional<int> monitor = deviceCardMonitor(m_mode, *device, recordOf(view.favorites, fingerprint));
    // The monitor is widened to the 64-bit wire type; nullopt stays nullopt.
    const std::optional<std::int64_t> wire = monitor ? std::optional<std::int64_t>(*monitor) : std::nullopt;
    runDetached(log, QStringLiteral("The capture request failed"),
                [&ref = m_ui.container, device = *device, wire] { return captureDevice(ref, device, wire); });
}

void CapturePageModel::nextMonitorOf(const QString &fingerprint)
{
    const CaptureDevicesView &view = m_ui.container.read(captureDevicesProvider).state();
    const std::optional<Device> device = deviceOf(view, fingerprint);
    const std::optional<FavoriteDevice> record = recordOf(view.favorites, fingerprint);
    // Only a paired device that is still listed can change monitor, and only when it has a current
    // one.
    if (!device || !record)
        return;
    const std::optional<int> monitor = deviceCardMonitor(m_mode, *device, record);
    if (!monitor)
        return;
    // A device that reports no monitor count passes 0.
    const std::int64_t next = nextMonitor(*monitor, device->monitorCount.value_or(0));
    runDetached(log, QStringLiteral("Choosing the monitor failed"),
                [&ref = m_ui.container, record = *record, next] { return setFavoriteMonitor(ref, record, next); });
}

void CapturePageModel::nextThisDeviceMonitor()
{
    // The choice lives only in this model and is not written to the settings.
    const std::optional<int> current = kestrine::thisDeviceMonitor(m_thisDeviceMonitor, monitorCount());
    if (!current)
        return;
    m_thisDeviceMonitor = nextMonitor(*current, *monitorCount());
    emit thisDeviceChanged();
}

void CapturePageModel::setCapturingThisDevice(bool value)
{
    if (value == m_capturingThisDevice)
        return;
    m_capturingThisDevice = value;
    emit thisDeviceChanged();
}

void CapturePageModel::captureThisDevice()
{
    // A second tap while the window is away, or while the picture is stored, does nothing.
    if (m_capturingThisDevice)
        return;
    setCapturingThisDevice(true);
    // Mode 1 passes -1 for the foreground window. Mode 0 passes the monitor worked out from the
    // current choice and screen count, or 0 when that yields none.
    const int monitor =
        m_mode == 1 ? -1 : kestrine::thisDeviceMonitor(m_thisDeviceMonitor, monitorCount()).value_or(0);
    runDetached(log, QStringLiteral("Capturing this device failed"),
                [&context = m_ui, page = QPointer<CapturePageModel>(this), monitor] {
        // As in pageShown, the parameters are copied into the coroutine frame, and self is checked
        // after the await because the page may be gone.
        return [](const UiContext &ui, QPointer<CapturePageModel> self, int modeOrMonitor) -> QCoro::Task<> {
            try {
                co_await kestrine::captureThisDevice(ui, QPointer<QObject>(self.data()), modeOrMonitor);
            } catch (const StoppedError &) {
                throw; // the window and its page are going too
            } catch (...) {
                // The card takes taps again whatever went wrong, the user hears of it, and
                // runDetached logs the failure.
                if (self) {
                    self->setCapturingThisDevice(false);
                    // The snackbar needs the root view; when it is unmounted, only the flag is
                    // reset.
                    if (ui.isRootMounted()) {
                        const auto texts = currentTranslations(ui.container);
                        ui.snackbars.showError(texts->errors().captureFailed(
                            texts->deviceTypes().value(static_cast<qsizetype>(DeviceType::thisDevice))));
                    }
                }
                throw;
            }
            // The success path also resets the flag, again only while the page model still exists.
            if (self)
                self->setCapturingThisDevice(false);
        }(context, page, monitor);
    });
}

void CapturePageModel::openHelp() { m_ui.navigator.push(QStringLiteral("help")); }

} // namespace kestrine
