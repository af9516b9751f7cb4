#include "network/transfers/TransferRoutes.h"

#include "network/protocol/CertificateRule.h"
#include "network/NetworkLogLine.h"
#include "network/transfers/ReceiveSessions.h"
#include "network/transfers/TransferProgress.h"
#include "network/server/ServerRoutes.h"

#include "core/gallery/FileTypes.h"
#include "core/gallery/GalleryImport.h"
#include "core/startup/LogText.h"
#include "core/state/Timings.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace kestrine {

namespace {

enum class StoreOutcome { saved, failed, invalidState };

struct UploadContext {
    ServerStateAccess &access;
    HttpRequest &request;
    QString sessionId;
    QString fileId;
    ReceivingFile file;
    QString destination;
    Device sender;
};

// Changes one file of the session, when the session with that id is still the server's.
void updateFile(ServerStateAccess &access, const QString &sessionId, const QString &fileId,
                const std::function<void(ReceivingFile &)> &change)
{
    if (!receiveSessionWithId(access, sessionId))
        return;
    access.update([&](ServerState s) {
        if (ReceivingFile *file = s.session->files.value(fileId))
            change(*file);
        return s;
    });
}

void reportProgress(ServerStateAccess &access, const QString &sessionId, const QString &fileId, double fraction)
{
    // A closed session keeps no progress entry; a late report must not bring one back.
    if (receiveSessionWithId(access, sessionId))
        access.ref().read(progressProvider).setFileProgress(sessionId, fileId, fraction);
}

// The offered time of a file, when it lies between 1970 and the end of year 9999: beyond that it
// would overflow or be stored as a text that does not read back, losing the item at the next start.
std::optional<DateTime> offeredTime(std::optional<std::int64_t> milliseconds)
{
    constexpr std::int64_t kLastMillisecondOf9999 = 253402300799999;
    if (!milliseconds || *milliseconds < 0 || *milliseconds > kLastMillisecondOf9999)
        return std::nullopt;
    return DateTime::fromMillisecondsSinceEpoch(*milliseconds, true);
}

// Streams the body into the gallery folder under a fresh temporary name, and publishes it with its
// gallery item only when it is complete and the session still takes it.
QCoro::Task<StoreOutcome> storeUpload(UploadContext c)
{
    Container &ref = c.access.ref();
    const QString shownName = peerTextForLog(c.file.file.fileName);
    const std::int64_t size = c.file.file.size;
    QString error;
    try {
        const auto name = safePeerFileName(c.file.desiredName.value_or(c.file.file.fileName));
        if (!name)
            throw GalleryFileError("refused file name");
        if (fileTypeOf(*name) != FileType::image)
            throw GalleryFileError("only image files are received");
        if (const auto length = c.request.body->contentLength(); length && *length > static_cast<std::uint64_t>(size))
            throw GalleryFileError("the upload is larger than its offered size");
        const QString path = uniqueFilePath(c.destination, *name);
        writeNetworkLog(ref, QStringLiteral("[TCP] Saving %1 to %2").arg(shownName, path));

        const Clock &clock = ref.read(clockProvider);
        StreamWriteOptions options;
        options.maxSize = size;
        options.monotonic = clock.monotonic;
        if (size != 0) {
            options.onProgress = [&access = c.access, sessionId = c.sessionId, fileId = c.fileId, size](qint64 written) {
                reportProgress(access, sessionId, fileId, static_cast<double>(written) / static_cast<double>(size));
            };
        }
        StreamFileWriter writer(c.destination, QFileInfo(path).fileName(), options);
        writer.start();
        ReceiveSessionGuard &guard = ref.read(receiveSessionGuardProvider);
        guard.trackBody(c.sessionId, c.request.body);
        while (const std::optional<QByteArray> chunk = co_await c.request.body->next()) {
            writer.write(*chunk);
            guard.touch(c.sessionId);
        }
        if (writer.written() != size)
            throw GalleryFileError("the upload ended before its offered size");

        const std::optional<ReceiveSessionState> session = receiveSessionWithId(c.access, c.sessionId);
        if (!session || session->status != SessionStatus::sending) {
            writer.abort(); // nothing is published without its gallery item
            co_return StoreOutcome::invalidState;
        }
        const DateTime timestamp = offeredTime(c.file.file.timestamp).value_or(clock.nowUtc());
        // Attributed to the authenticated sender: the offer's fingerprint and alias are the peer's
        // claim and could name another device.
        const GalleryItem item =
            finishIntoGallery(ref.read(galleryProvider), writer, timestamp, c.sender.fingerprint, c.sender.alias);
        const QString finalPath = QDir(c.destination).filePath(item.fileName);
        updateFile(c.access, c.sessionId, c.fileId, [&finalPath](ReceivingFile &file) {
            file.status = FileStatus::finished;
            file.path = finalPath;
        });
        writeNetworkLog(ref, QStringLiteral("[TCP] %1 saved and added to Gallery").arg(shownName));
        co_return StoreOutcome::saved;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    updateFile(c.access, c.sessionId, c.fileId, [&error](ReceivingFile &file) {
        file.status = FileStatus::failed;
        file.errorMessage = error;
    });
    writeNetworkLog(ref, QStringLiteral("[TCP] Failed to save file %1: %2").arg(shownName, peerTextForLog(error)));
    co_return StoreOutcome::failed;
}

bool isDone(FileStatus status)
{
    return status == FileStatus::finished || status == FileStatus::skipped || status == FileStatus::failed;
}

} // namespace

QCoro::Task<HttpResponse> handleUpload(RouteContext route, HttpRequest &request)
{
    Container &ref = route.access.ref();
    const QString ip = remoteIpOf(request);
    writeNetworkLog(ref, QStringLiteral("[TCP] Received /UPLOAD from %1").arg(ip));
    const std::optional<ServerState> &state = route.access.state();
    if (!state || !state->session)
        co_return jsonResponse(409, QStringLiteral("No session"));
    const ReceiveSessionState session = *state->session;
    if (ip != session.sender.ip)
        co_return jsonResponse(403, QStringLiteral("Invalid IP address: %1").arg(ip));
    if (auto refusal = refuseUnlessCertificateOf(request, session.sender.fingerprint))
        co_return *refusal;
    if (session.status != SessionStatus::sending)
        co_return jsonResponse(409, QStringLiteral("Recipient is in wrong state"));
    const std::optional<QString> fileId = queryValue(request, QStringLiteral("fileId"));
    const std::optional<QString> token = queryValue(request, QStringLiteral("token"));
    const std::optional<QString> sessionId = queryValue(request, QStringLiteral("sessionId"));
    if (!fileId || !token || !sessionId)
        co_return jsonResponse(400, QStringLiteral("Missing parameters"));
    if (*sessionId != session.sessionId)
        co_return jsonResponse(403, QStringLiteral("Invalid session id"));
    const ReceivingFile *file = session.files.value(*fileId);
    // A cleared token (an upload already began) matches nothing, so each token serves once.
    if (!file || !file->token || *file->token != *token)
        co_return jsonResponse(403, QStringLiteral("Invalid token"));

    const std::int64_t now = ref.read(clockProvider).nowUtc().millisecondsSinceEpoch();
    route.access.update([&](ServerState s) {
        ReceivingFile &f = *s.session->files.value(*fileId);
        f.status = FileStatus::sending;
        f.token.reset();
        if (!s.session->startTime)
            s.session->startTime = now;
        return s;
    });
    UploadContext context{
        route.access, request, session.sessionId, *fileId, *file, session.destinationDirectory, session.sender};
    const StoreOutcome outcome = co_await storeUpload(std::move(context));
    if (outcome == StoreOutcome::invalidState)
        co_return jsonResponse(500, QStringLiteral("Server is in invalid state"));
    reportProgress(route.access, session.sessionId, *fileId, 1.0);

    const std::optional<ReceiveSessionState> current = receiveSessionWithId(route.access, session.sessionId);
    if (current && current->status == SessionStatus::sending &&
        std::all_of(current->files.begin(), current->files.end(),
                    [](const auto &entry) { return isDone(entry.second.status); })) {
        const bool anyFailed = std::any_of(current->files.begin(), current->files.end(), [](const auto &entry) {
            return entry.second.status == FileStatus::failed;
        });
        const std::int64_t end = ref.read(clockProvider).nowUtc().millisecondsSinceEpoch();
        route.access.update([anyFailed, end](ServerState s) {
            s.session->status = anyFailed ? SessionStatus::finishedWithErrors : SessionStatus::finished;
            s.session->endTime = end;
            return s;
        });
        const ReceiveSessionState ended = *route.access.state()->session;
        QTimer::singleShot(0, &route.routes, [&access = route.access, ended] {
            // A session of one previewed text is shown nowhere else; it is closed all the same so
            // it cannot block later offers.
            if (receivedTextPreview(ended))
                closeReceiveSession(access, ended.sessionId);
            else
                onReceiveSessionDone(access, ended);
        });
    }
    // This handler's own file decides, not the session: another upload may have ended and closed
    // the session while this one was finishing.
    if (outcome == StoreOutcome::saved)
        co_return jsonResponse(200);
    co_return jsonResponse(500, QStringLiteral("Could not save file"));
}

} // namespace kestrine
