/*
 * Sends capture requests to peers and turns their failures into snackbars. sendCaptureRequest
 * pairs first when there is no pair id. Otherwise it posts a CaptureDto on the long client and
 * passes any non-2xx answer to showCaptureFailure, which picks the text by failure kind and HTTP
 * status. captureDevice wraps this for the capture page and afterwards stores the chosen monitor
 * in the device's record.
 */
#include "network/capture/CaptureRequests.h"

#include "network/protocol/ApiRoutes.h"
#include "network/NetworkLogLine.h"
#include "network/protocol/PairedRecord.h"
#include "network/pairing/PairingRequests.h"
#include "network/client/PeerHttpClients.h"
#include "network/client/PeerUrls.h"
#include "network/NetworkUiHooks.h"

#include "i18n/I18nProviders.h"
#include "i18n/Translations.h"

#include "core/records/Codecs.h"
#include "core/state/CoreProviders.h"
#include "core/devices/FavoritesStore.h"
#include "core/startup/LogText.h"
#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"
#include "core/state/Timings.h"
#include "core/records/Uuid.h"

#include <QTimer>

namespace kestrine {

namespace {

// The peer's verdict or the connection's fate, told to the user.
QCoro::Task<> showCaptureFailure(Container &ref, Device device, QString name, PeerResponse response,
                                 QString errorText, std::shared_ptr<NetworkUiHooks> hooks)
{
    const auto texts = currentTranslations(ref);
    // Messages are shown only while the root navigator is mounted, so a failure that arrives after
    // the screen closed is dropped.
    const auto show = [&](const QString &text) {
        if (hooks->isRootMounted())
            hooks->showErrorSnackbar(text);
    };
    if (response.failure == PeerFailure::connection) {
        // A connection failure triggers a fresh probe of the device. If the device answers, the
        // original error text is shown; if not, the offline text is shown.
        const bool answers = co_await recheckDevice(ref, device);
        show(answers ? errorText : texts->errors().offline(name));
    } else if (response.failure == PeerFailure::httpStatus && response.status == 401) {
        // The peer forgot this device: pair again, whether or not anyone saw why.
        show(texts->errors().unpaired(name));
        // The repeated pairing waits for the configured delay and then runs detached, and its
        // failure is only logged. The container is the timer's context, so the call is dropped if
        // the container is destroyed first.
        QTimer::singleShot(ref.read(timingsProvider).repairAfterUnpairedDelay, &ref,
                           [&ref, device] {
                               runDetached(loggers::network, QStringLiteral("Pairing again failed"),
                                           [&ref, device] { return sendPairRequest(ref, device, true); });
                           });
    } else if (response.failure == PeerFailure::httpStatus && response.status == 403) {
        show(texts->errors().noCapturePermission(name));
    } else if (response.failure == PeerFailure::httpStatus && response.status == 409) {
        show(texts->errors().blockedByAnotherSession(name));
    } else {
        show(errorText);
    }
}

} // namespace

QCoro::Task<> sendCaptureRequest(Container &ref, std::int64_t captureMode, std::optional<FavoriteDevice> record,
                                 std::optional<std::int64_t> monitor, Device device)
{
    // Without a pair id no CaptureDto can be built, so a pair request is sent instead and nothing
    // is captured.
    if (!record || !record->pairId) {
        co_await sendPairRequest(ref, device);
        co_return;
    }
    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    // The alias comes from the peer, so it passes through peerTextForLog before it enters any log
    // line.
    const QString logAlias = peerTextForLog(device.alias);
    try {
        const CaptureDto capture{*record->pairId, newRandomId(), captureMode, monitor,
                                 ref.read(settingsProvider).state().includeCursor};
        writeNetworkLog(ref, QStringLiteral("[TCP] Sending /CAPTURE:%1 to %2, %3")
                                 .arg(captureMode == 0 ? QStringLiteral("SCREEN") : QStringLiteral("WINDOW"), logAlias,
                                      device.ip));
        // The record's fingerprint is the certificate the client expects from the peer; the
        // request carries no cancel handle.
        const PeerRequest post{buildDeviceUrl(ApiRoute::capture, device), record->fingerprint, nullptr};
        const PeerResponse response =
            co_await ref.read(httpClientsProvider).longClient->postJson(post, toJson(capture).toUtf8());
        if (response.ok()) {
            writeNetworkLog(ref, QStringLiteral("[TCP] Capture response from %1: %2").arg(logAlias).arg(response.status));
            co_return;
        }
        const QString errorText = describeHttpError(response);
        writeNetworkLog(ref, QStringLiteral("[TCP] Error /CAPTURE %1: %2").arg(logAlias, peerTextForLog(errorText)));
        co_await showCaptureFailure(ref, device, record->displayName(), response, errorText, hooks);
    } catch (const std::exception &e) {
        writeNetworkLog(ref, QStringLiteral("[TCP] Error /CAPTURE %1: %2")
                                 .arg(logAlias, peerTextForLog(QString::fromUtf8(e.what()))));
    }
}

QCoro::Task<> captureDevice(Container &ref, Device device, std::optional<std::int64_t> monitor)
{
    const std::optional<FavoriteDevice> record = findRecordByFingerprint(ref, device.fingerprint);
    co_await sendCaptureRequest(ref, ref.read(settingsProvider).state().captureMode, record, monitor, device);
    if (!record)
        co_return;
    // The record as it is now: a pairing made meanwhile must not be overwritten by the old copy.
    std::optional<FavoriteDevice> current = findRecordByFingerprint(ref, device.fingerprint);
    // Nothing is written when the record has vanished meanwhile or already holds this monitor.
    // Example: a stored monitor of 1 and a tap on monitor 1 skips the dispatch.
    if (!current || current->monitor == monitor)
        co_return;
    current->monitor = monitor;
    try {
        // The updated copy is dispatched to the favorites store; a throw here is logged as a
        // warning and nothing more.
        co_await ref.read(favoritesProvider).dispatch(AddFavoriteDeviceAction(*current));
    } catch (const std::exception &e) {
        loggers::network.warning(QStringLiteral("Could not remember the monitor"), QString::fromUtf8(e.what()));
    }
}

} // namespace kestrine
