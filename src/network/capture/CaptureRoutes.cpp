/*
 * Handles the HTTP routes for capture and notify. Each handler reads a record body, finds the
 * paired record from its pair id and returns any refusal from refuseUnlessPairedCaller. The real
 * work is posted with a zero timer, so the handler returns its 200 before that work begins.
 */
#include "network/capture/CaptureRoutes.h"

#include "network/http/BodyReading.h"
#include "network/protocol/CertificateRule.h"
#include "network/NetworkLogLine.h"
#include "network/protocol/PairedRecord.h"
#include "network/capture/RemoteCapture.h"
#include "network/server/ServerRoutes.h"

#include "core/startup/LogText.h"
#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"
#include "core/records/Uuid.h"

#include <QTimer>

namespace kestrine {

QCoro::Task<HttpResponse> handleCaptureRequest(RouteContext route, HttpRequest &request)
{
    Container &ref = route.access.ref();
    const QString ip = remoteIpOf(request);
    writeNetworkLog(ref, QStringLiteral("[TCP] Received /CAPTURE from %1").arg(ip));
    // While a session is held, a capture is refused with 409 before the body is read. The asker
    // shows that status as blocked by another session.
    if (route.access.state() && route.access.state()->session)
        co_return jsonResponse(409, QStringLiteral("Blocked by another session"));
    const std::optional<CaptureDto> dto = co_await readRecordBody<CaptureDto>(request);
    // The captureId names the send session and comes back in a notify: only a well-formed id.
    if (!dto || !isWellFormedId(dto->captureId))
        co_return jsonResponse(400, QStringLiteral("Request body malformed"));
    const std::optional<FavoriteDevice> record = findPairedRecord(ref, dto->pairId);
    if (auto refusal = refuseUnlessPairedCaller(request, record))
        co_return *refusal;
    // A paired caller without allowCapture gets a 403, which the asker turns into its
    // no-permission message.
    if (!record->allowCapture)
        co_return jsonResponse(403, QStringLiteral("No permission to capture"));
    // The record and DTO are copied into the lambda because the request and this coroutine frame
    // may be gone when the timer fires. route.routes is the timer's context, so the job is dropped
    // if that object is destroyed first.
    QTimer::singleShot(0, &route.routes, [&ref, ip, record = *record, capture = *dto] {
        runDetached(loggers::server, QStringLiteral("Remote capture failed"),
                    [&ref, ip, record, capture] { return runRemoteCapture(ref, ip, record, capture); });
    });
    writeNetworkLog(ref, QStringLiteral("[TCP] Allowed capture from %1, %2").arg(peerTextForLog(record->alias), ip));
    co_return jsonResponse(200, QStringLiteral("OK"));
}

QCoro::Task<HttpResponse> handleNotify(RouteContext route, HttpRequest &request)
{
    Container &ref = route.access.ref();
    const QString ip = remoteIpOf(request);
    const std::optional<NotifyDto> dto = co_await readRecordBody<NotifyDto>(request);
    if (!dto)
        co_return jsonResponse(400, QStringLiteral("Request body malformed"));
    // The notify line can be logged only after the body parses, because the code comes from it. It
    // is logged before the pairing check runs.
    writeNetworkLog(ref, QStringLiteral("[TCP] Received /NOTIFY:%1 from %2").arg(dto->code).arg(ip));
    const std::optional<FavoriteDevice> record = findPairedRecord(ref, dto->pairId);
    if (auto refusal = refuseUnlessPairedCaller(request, record))
        co_return *refusal;
    QTimer::singleShot(0, &route.routes, [&ref, record = *record, notify = *dto] { showRemoteCaptureFailed(ref, record, notify); });
    co_return jsonResponse(200, QStringLiteral("OK"));
}

} // namespace kestrine
