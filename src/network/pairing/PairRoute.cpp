#include "network/pairing/PairRoute.h"

#include "network/http/BodyReading.h"
#include "network/protocol/CertificateRule.h"
#include "network/NetworkLogLine.h"
#include "network/NetworkUiHooks.h"
#include "network/protocol/PairedRecord.h"
#include "network/pairing/PairingApproval.h"
#include "network/pairing/PairingCandidate.h"
#include "network/protocol/PeerRules.h"

#include "core/state/CoreProviders.h"
#include "core/startup/LogText.h"
#include "core/startup/Logging.h"
#include "core/startup/Platform.h"
#include "core/state/Timings.h"

#include <qcoro/qcorosignal.h>

namespace kestrine {

namespace {

const QString kBusy = QStringLiteral("Blocked by another session");

// What the approval page offers to store: the asker as it introduced itself.
FavoriteDevice pairCandidate(const PairDto &body, const QString &ip, std::int64_t serverPort,
                             const std::optional<FavoriteDevice> &existing)
{
    FavoriteDevice introduced;
    introduced.fingerprint = body.info.fingerprint;
    introduced.ip = ip;
    introduced.port = acceptedPeerPort(body.info.port, serverPort);
    introduced.alias = body.info.alias;
    introduced.deviceType = body.info.deviceType.value_or(DeviceType::unknown);
    introduced.deviceModel = body.info.deviceModel;
    introduced.pairId = body.pairId;
    return pairingCandidate(std::move(introduced), existing);
}

// The first answer on the channel. The asker leaving, the server stopping (which drops the
// connection) and the time running out each answer no, so the request always ends.
QCoro::Task<bool> firstAnswer(std::shared_ptr<AnswerChannel> channel, std::shared_ptr<CancelToken> connectionClosed,
                              milliseconds bound)
{
    connectionClosed->onCancel([weak = std::weak_ptr<AnswerChannel>(channel)] {
        if (const auto open = weak.lock())
            open->answer(false);
    });
    if (!channel->result()) {
        co_await qCoro(channel.get(), &AnswerChannel::answered, bound);
    }
    channel->answer(false);
    co_return *channel->result();
}

} // namespace

QCoro::Task<HttpResponse> handlePairRequest(RouteContext route, HttpRequest &request)
{
    const std::optional<PairDto> body = co_await readRecordBody<PairDto>(request);
    // A fingerprint that is not one could later match a client without a certificate.
    if (!body || !isWellFormedFingerprint(body->info.fingerprint))
        co_return jsonResponse(400, QStringLiteral("Request body malformed"));
    const RegisterDto &info = body->info;
    // From here to taking the slot nothing waits, so two requests cannot both get past this.
    if (const auto &state = route.access.state(); state && state->pairResponseHandler)
        co_return jsonResponse(state->pairFingerprint == info.fingerprint ? 429 : 409, kBusy);
    if (!isCompatibleVersion(info.version))
        co_return jsonResponse(405, QStringLiteral("Not allowed"));
    if (auto refusal = refuseUnlessCertificateOf(request, info.fingerprint))
        co_return *refusal;
    Container &ref = route.access.ref();
    const std::optional<FavoriteDevice> existing = findRecordByFingerprint(ref, info.fingerprint);
    if (ref.read(settingsProvider).state().blockUnpaired && !(existing && existing->pairId))
        co_return jsonResponse(404, QStringLiteral("Not available"));

    const QString ip = remoteIpOf(request);
    const QString alias = peerTextForLog(info.alias);
    writeNetworkLog(ref, QStringLiteral("[TCP] Received /PAIR from %1, %2").arg(alias, ip));
    const auto handler = std::make_shared<AnswerChannel>();
    route.access.update([&](ServerState state) {
        state.pairFingerprint = info.fingerprint;
        state.pairResponseHandler = handler;
        return state;
    });

    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    if (isDesktop())
        hooks->bringWindowForward();
    const FavoriteDevice candidate = pairCandidate(*body, ip, route.binding.port, existing);
    if (hooks->isRootMounted())
        hooks->showPairingApproval(std::make_shared<PairingApproval>(ref, candidate, handler));
    const bool approved =
        co_await firstAnswer(handler, request.connectionClosed, ref.read(timingsProvider).pairApprovalTimeout);

    // Only our own fields: a stopped server has none, a restarted one may hold another request's.
    route.access.update([&](ServerState state) {
        if (state.pairResponseHandler == handler) {
            state.pairFingerprint.reset();
            state.pairResponseHandler.reset();
        }
        return state;
    });
    if (!approved) {
        writeNetworkLog(ref, QStringLiteral("[TCP] Declined pairing with %1, %2").arg(alias, ip));
        co_return jsonResponse(403, QStringLiteral("Pairing request declined"));
    }
    writeNetworkLog(ref, QStringLiteral("[TCP] Approved pairing with %1, %2").arg(alias, ip));
    co_return jsonResponse(200, toMap(PairDto{ownRegisterDto(route.access.ref(), route.binding), candidate.id}));
}

} // namespace kestrine
