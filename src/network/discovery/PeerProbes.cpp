/*
 * The client side of discovery: an info probe, a hello, and a check that this device's own server
 * is alive. Each request goes through context.client with a PeerRequest that carries the expected
 * fingerprint. Answers are accepted only through answeredDto, which needs a RegisterDto whose
 * fingerprint equals the certificate's. probeDevice wraps probeDeviceInfo and then updates the
 * favorites with the probed address and port.
 */
#include "network/discovery/PeerProbes.h"

#include "network/protocol/ApiRoutes.h"
#include "network/NetworkLogLine.h"
#include "network/client/PeerUrls.h"
#include "network/server/ServerNotifier.h"

#include "core/records/Codecs.h"
#include "core/state/CoreProviders.h"
#include "core/devices/FavoritesStore.h"
#include "core/startup/LogText.h"
#include "core/startup/Logging.h"

namespace kestrine {

namespace {

// The self-check always targets the loopback address.
const QString kLoopback = QStringLiteral("127.0.0.1");

// The answer's RegisterDto, or a text saying why there is none. A RegisterDto that names another
// fingerprint than the certificate's is someone speaking for another device.
std::optional<RegisterDto> answeredDto(const PeerResponse &response, QString *why)
{
    // A body that is not a JSON object gives no RegisterDto.
    const auto json = response.jsonObject();
    if (!json) {
        *why = QStringLiteral("The answer is not a JSON object");
        return std::nullopt;
    }
    RegisterDto dto;
    try {
        dto = fromMap<RegisterDto>(*json);
    } catch (const CodecError &e) {
        *why = QStringLiteral("The answer is not a device description (%1)").arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    // An empty certificate fingerprint is refused even when the DTO's fingerprint is empty too.
    if (response.peerFingerprint.isEmpty() || dto.fingerprint != response.peerFingerprint) {
        *why = QStringLiteral("The answer's fingerprint is not the one of the peer's certificate");
        return std::nullopt;
    }
    return dto;
}

} // namespace

RegisterDto buildOwnRegisterDto(const PeerRequestContext &context)
{
    Container &ref = *context.ref;
    QString alias;
    std::int64_t port = 0;
    // A running server's alias and port win over the settings.
    if (const auto &server = ref.read(serverProvider).state()) {
        alias = server->alias;
        port = server->port;
    } else {
        const SettingsState &settings = ref.read(settingsProvider).state();
        alias = settings.deviceName;
        port = settings.port;
    }
    return RegisterDto{alias,
                       context.platformInfo.deviceModel,
                       context.platformInfo.deviceType,
                       context.fingerprint,
                       port,
                       kProtocolVersion,
                       context.platformInfo.monitorCount};
}

QCoro::Task<std::optional<Device>> probeDeviceInfo(PeerRequestContext context, bool announce, QString ip,
                                                   std::int64_t port, std::optional<QString> expectedFingerprint)
{
    // deviceId is this device's own fingerprint; announce=true is added only on request.
    PeerQuery query{{QStringLiteral("deviceId"), context.fingerprint}};
    if (announce)
        query.append({QStringLiteral("announce"), QStringLiteral("true")});
    QUrl url;
    try {
        // An address or port that builds no URL gives none without sending anything.
        url = buildPeerUrl(ApiRoute::info, ip, port, query);
    } catch (const PeerUrlError &) {
        co_return std::nullopt;
    }
    const PeerRequest request{url, expectedFingerprint, nullptr};
    const PeerResponse response = co_await context.client->get(request);
    // A response that is not ok gives none without reading the body.
    if (!response.ok())
        co_return std::nullopt;
    QString why;
    const auto dto = answeredDto(response, &why);
    if (!dto)
        co_return std::nullopt;
    // The device gets the probed address and port, not those its DTO might name.
    co_return deviceFromRegisterDto(*dto, ip, port);
}

QCoro::Task<std::optional<Device>> probeDevice(PeerRequestContext context, QString ip, std::int64_t port,
                                               bool announce, std::optional<QString> expectedFingerprint)
{
    loggers::nearbyDevices.fine(QStringLiteral("Requesting %1").arg(ip));
    const std::optional<Device> device = co_await probeDeviceInfo(context, announce, ip, port, expectedFingerprint);
    if (!device)
        co_return device;
    // The probed port, not the announced one: that is where the device was really found.
    try {
        co_await context.ref->read(favoritesProvider)
            .dispatch(UpdateFavoriteDeviceAction(device->fingerprint, device->alias, ip, port));
    } catch (const std::exception &e) {
        // The device did answer; only its stored address stays behind.
        loggers::nearbyDevices.warning(QStringLiteral("Could not store the new address of a paired device"),
                                       QString::fromUtf8(e.what()));
    }
    co_return device;
}

QCoro::Task<std::optional<Device>> sendHello(PeerRequestContext context, QString ip, std::int64_t port,
                                             std::optional<QString> expectedFingerprint)
{
    Container &ref = *context.ref;
    writeNetworkLog(ref, QStringLiteral("[TCP] Sending /HELLO to %1").arg(ip));
    // Collects the reason from whichever step failed: a bad status, a bad answer or an exception.
    QString failure;
    std::optional<Device> device;
    try {
        const QUrl url = buildPeerUrl(ApiRoute::hello, ip, port);
        // The body is this device's own RegisterDto as UTF-8 JSON.
        const QByteArray body = toJson(buildOwnRegisterDto(context)).toUtf8();
        const PeerRequest request{url, expectedFingerprint, nullptr};
        const PeerResponse response = co_await context.client->postJson(request, body);
        if (!response.ok()) {
            failure = describeHttpError(response);
        } else if (const auto dto = answeredDto(response, &failure)) {
            device = deviceFromRegisterDto(*dto, ip, port);
        }
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Only a failure is logged here, with the reason passed through peerTextForLog.
    if (!device)
        writeNetworkLog(ref, QStringLiteral("[TCP] Failed /HELLO to %1: %2").arg(ip, peerTextForLog(failure)));
    co_return device;
}

QCoro::Task<bool> checkOwnServerAlive(PeerRequestContext context, std::int64_t port)
{
    QUrl url;
    try {
        // This device's own fingerprint as deviceId, so its own server recognises itself and
        // refuses.
        url = buildPeerUrl(ApiRoute::info, kLoopback, port, {{QStringLiteral("deviceId"), context.fingerprint}});
    } catch (const PeerUrlError &) {
        co_return false;
    }
    // The expected fingerprint is this device's own, since the answer must come from its own
    // server.
    const PeerRequest request{url, context.fingerprint, nullptr};
    const PeerResponse response = co_await context.client->get(request);
    // Any status other than 412 counts as not alive.
    co_return response.status == 412;
}

} // namespace kestrine
