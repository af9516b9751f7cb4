/*
 * Sends a pairing request from this device and handles the reply. sendPairRequest optionally
 * confirms with the user and builds the candidate from the nearby device and any stored record. It
 * posts the candidate with this device's info to the peer's pair route, and stores it with the
 * peer's pairId only on a 200 that carries a valid PairDto. Failures are logged and shown as
 * snackbars. A connection failure first re-probes the device through recheckDevice, which updates
 * or drops the nearby entry, to tell an offline peer from one that answered.
 */
#include "network/pairing/PairingRequests.h"
#include "network/pairing/PairingCandidate.h"

#include "network/protocol/ApiRoutes.h"
#include "network/discovery/NearbyDevicesLink.h"
#include "network/NetworkLogLine.h"
#include "network/protocol/PairedRecord.h"
#include "network/client/PeerHttpClients.h"
#include "network/discovery/PeerProbes.h"
#include "network/client/PeerUrls.h"
#include "network/server/ServerNotifier.h"
#include "network/NetworkUiHooks.h"

#include "i18n/I18nProviders.h"
#include "i18n/Translations.h"

#include "core/records/Codecs.h"
#include "core/devices/FavoritesStore.h"
#include "core/startup/LogText.h"

namespace kestrine {

namespace {

// The asker as the approval page will show it. Unlike a hello it says "-" and -1 while the
// server is stopped, so the peer stores no address it cannot reach.
RegisterDto pairingInfo(Container &ref)
{
    const PeerRequestContext &context = ref.read(peerRequestContextProvider);
    const auto &server = ref.read(serverProvider).state();
    // The pair id is not part of this; sendPairRequest sends it beside this info in the PairDto.
    return RegisterDto{server ? server->alias : QStringLiteral("-"),
                       context.platformInfo.deviceModel,
                       context.platformInfo.deviceType,
                       context.fingerprint,
                       server ? server->port : -1,
                       kProtocolVersion,
                       context.platformInfo.monitorCount};
}

// The device as the asking side knows it; a device paired before keeps the alias stored for it.
FavoriteDevice requestCandidate(Container &ref, const Device &device)
{
    const std::optional<FavoriteDevice> existing = findRecordByFingerprint(ref, device.fingerprint);
    FavoriteDevice introduced;
    introduced.fingerprint = device.fingerprint;
    introduced.ip = device.ip;
    introduced.port = device.port;
    introduced.deviceType = device.deviceType;
    introduced.deviceModel = device.deviceModel;
    // Only the alias prefers the stored record; address, port, type and model come from the device
    // as it was found now.
    introduced.alias = existing ? existing->alias : device.alias;
    return pairingCandidate(std::move(introduced), existing);
}

// What the user is told about a failed pairing request; none when nothing is to be shown.
QCoro::Task<> showPairingFailure(Container &ref, Device device, QString name, PeerResponse response,
                                 QString errorText, std::shared_ptr<NetworkUiHooks> hooks)
{
    const auto texts = currentTranslations(ref);
    // The mount check comes after the probe, since the probe awaits and the page may be gone by
    // then. If the device still answers, the original error is shown; otherwise an offline message
    // is shown.
    if (response.failure == PeerFailure::connection) {
        const bool answers = co_await recheckDevice(ref, device);
        if (hooks->isRootMounted())
            hooks->showErrorSnackbar(answers ? errorText : texts->errors().offline(name));
        co_return;
    }
    if (!hooks->isRootMounted())
        co_return;
    // These are the pairing route's codes: 403 is declined and 409 is another device's pending
    // request. 429 means this device's own earlier request is still waiting, so it is shown as
    // information, not an error.
    if (response.failure == PeerFailure::httpStatus && response.status == 403)
        hooks->showErrorSnackbar(texts->errors().pairingDeclined(name));
    else if (response.failure == PeerFailure::httpStatus && response.status == 409)
        hooks->showErrorSnackbar(texts->errors().busy(name));
    else if (response.failure == PeerFailure::httpStatus && response.status == 429)
        hooks->showInfoSnackbar(texts->messages().waitingForApproval(name), {}, {});
    else
        hooks->showErrorSnackbar(QStringLiteral("%1: %2").arg(name, errorText));
}

} // namespace

QCoro::Task<> sendPairRequest(Container &ref, Device device, bool confirmFirst)
{
    // The context of the whole request: every later "is it mounted" asks this one.
    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    const auto texts = currentTranslations(ref);
    const QString logAlias = peerTextForLog(device.alias);
    QString name = device.alias;
    try {
        // With no page there is nowhere to ask, so the request goes out unconfirmed; a dismissed
        // or declined dialog ends it.
        if (confirmFirst && hooks->isRootMounted()) {
            const auto &words = texts->pairWithDevice();
            if (co_await hooks->confirmPairingRequest(words.title(device.alias), words.approvalHint(),
                                                      words.sendPairingRequest()) != std::optional<bool>(true))
                co_return;
        }
        FavoriteDevice candidate = requestCandidate(ref, device);
        // From here on, messages use the candidate's display name; failures before this point use
        // the device's alias.
        name = candidate.displayName();
        // candidate.id goes out as the pairId: the peer keeps it in its record of this device and
        // replies with its own record's id.
        const PairDto request{pairingInfo(ref), candidate.id};
        writeNetworkLog(ref, QStringLiteral("[TCP] Sending /PAIR to %1, %2").arg(logAlias, device.ip));
        if (hooks->isRootMounted())
            hooks->showInfoSnackbar(texts->messages().pairingRequestSent(name), {}, {});

        const PeerRequest post{buildDeviceUrl(ApiRoute::pair, device), device.fingerprint, nullptr};
        // The long client is used because the peer holds the request open until its user answers
        // or its approval timeout runs out.
        const PeerResponse response =
            co_await ref.read(httpClientsProvider).longClient->postJson(post, toJson(request).toUtf8());
        if (!response.ok()) {
            const QString errorText = describeHttpError(response);
            writeNetworkLog(ref, QStringLiteral("[TCP] Error while pairing with %1: %2")
                                     .arg(logAlias, peerTextForLog(errorText)));
            co_await showPairingFailure(ref, device, name, response, errorText, hooks);
            co_return;
        }
        writeNetworkLog(ref, QStringLiteral("[TCP] Pairing response from %1: %2").arg(logAlias).arg(response.status));
        if (response.status != 200) {
            if (hooks->isRootMounted())
                hooks->showErrorSnackbar(texts->errors().pairingFailedWithError(name, response.status));
            co_return;
        }
        std::optional<PairDto> answer;
        // A missing or undecodable body leaves answer empty (the CodecError is swallowed), so
        // nothing is stored.
        if (const auto json = response.jsonObject()) {
            try {
                answer = fromMap<PairDto>(*json);
            } catch (const CodecError &) {
            }
        }
        if (!answer) {
            if (hooks->isRootMounted())
                hooks->showErrorSnackbar(texts->errors().pairingFailedInvalidResponse(name));
            co_return;
        }
        // The peer's id of its record for this device: what a capture request names.
        candidate.pairId = answer->pairId;
        // The record is stored only after the peer has answered yes; a thrown store error goes to
        // the catch below and is shown like any other.
        co_await ref.read(favoritesProvider).dispatch(AddFavoriteDeviceAction(candidate));
        if (hooks->isRootMounted())
            hooks->showInfoSnackbar(texts->messages().pairedWith(name), {}, {});
    } catch (const std::exception &e) {
        const QString errorText = QString::fromUtf8(e.what());
        writeNetworkLog(ref, QStringLiteral("[TCP] Error while pairing with %1: %2").arg(logAlias, peerTextForLog(errorText)));
        if (hooks->isRootMounted())
            hooks->showErrorSnackbar(errorText);
    }
}

QCoro::Task<bool> recheckDevice(Container &ref, Device device)
{
    const std::optional<Device> answer =
        co_await probeDevice(ref.read(peerRequestContextProvider), device.ip, device.port, false, device.fingerprint);
    // With no answer, the nearby entry for that IP is dropped; a reply refreshes it with what the
    // device now reports.
    if (!answer) {
        removeNearbyDevice(ref, device.ip);
        co_return false;
    }
    registerNearbyDevice(ref, *answer);
    co_return true;
}

} // namespace kestrine
