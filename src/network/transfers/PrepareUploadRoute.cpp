/*
 * Handles a paired peer's offer to upload files. It checks that no receive session is open, then
 * reads and validates the offer and checks the caller's certificate against the paired record. It
 * then opens a session holding one token per accepted file; the answer carries the session id and
 * those tokens.
 */
#include "network/transfers/TransferRoutes.h"

#include "network/http/BodyReading.h"
#include "network/protocol/CertificateRule.h"
#include "network/NetworkLogLine.h"
#include "network/protocol/PairedRecord.h"
#include "network/transfers/ReceiveSessions.h"

#include "core/state/CoreProviders.h"
#include "core/gallery/FileTypes.h"
#include "core/gallery/GalleryFiles.h"
#include "core/startup/LogText.h"
#include "core/records/Uuid.h"

namespace kestrine {

namespace {

// Only images are received, under a name that can be written directly into the gallery folder.
bool acceptsFile(const FileDto &file)
{
    const auto name = safePeerFileName(file.fileName);
    // A file counts only if its name passes safePeerFileName, that name is an image type, and its
    // stated size is not negative.
    return name && fileTypeOf(*name) == FileType::image && file.size >= 0;
}

bool hasReceiveSession(const ServerStateAccess &access) { return access.state() && access.state()->session; }

} // namespace

QCoro::Task<HttpResponse> handlePrepareUpload(RouteContext route, HttpRequest &request)
{
    Container &ref = route.access.ref();
    const QString ip = remoteIpOf(request);
    writeNetworkLog(ref, QStringLiteral("[TCP] Received /PRE-UPLOAD from %1").arg(ip));
    // Checked before reading the body, so a blocked offer is refused without the body being read.
    if (hasReceiveSession(route.access))
        co_return jsonResponse(409, QStringLiteral("Blocked by another session"));
    const std::optional<PrepareUploadRequestDto> dto = co_await readRecordBody<PrepareUploadRequestDto>(request);
    if (!dto)
        co_return jsonResponse(400, QStringLiteral("Request body malformed"));
    const std::optional<FavoriteDevice> record = findPairedRecord(ref, dto->pairId);
    if (auto refusal = refuseUnlessPairedCaller(request, record))
        co_return *refusal;
    if (dto->files.isEmpty())
        co_return jsonResponse(400, QStringLiteral("Request must contain at least one file"));
    // Reading the body was a wait: another offer may have opened a session meanwhile.
    if (hasReceiveSession(route.access))
        co_return jsonResponse(409, QStringLiteral("Blocked by another session"));

    ReceiveSessionState session;
    session.sessionId = newRandomId();
    session.status = SessionStatus::waiting;
    session.sender = deviceFromFavorite(*record, ip);
    session.destinationDirectory = ref.read(settingsProvider).state().galleryPath;
    PrepareUploadResponseDto answer;
    answer.sessionId = session.sessionId;
    QStringList names;
    for (const auto &[id, file] : dto->files) {
        // Every file starts queued; tokens are handed out later, and only to files still queued.
        ReceivingFile receiving{file, FileStatus::queue, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        names << peerTextForLog(file.fileName);
        // A file this device does not take is left out of the answer; the sender skips it.
        if (!acceptsFile(file))
            receiving.status = FileStatus::skipped;
        session.files.insertOrAssign(id, receiving);
    }
    // For example, offering photo.jpg and notes.txt leaves notes.txt skipped, so one file is
    // queued and the session is opened.
    const bool anyAccepted = std::any_of(session.files.begin(), session.files.end(),
                                         [](const auto &entry) { return entry.second.status == FileStatus::queue; });
    // With nothing accepted no session is stored, and the answer holds only the new session id
    // with an empty file map.
    if (!anyAccepted)
        co_return jsonResponse(200, toMap(answer));

    // No await lies between the second session check and here, so no other offer can open a
    // session in between. Each update publishes, so the session is seen waiting before it turns
    // sending.
    route.access.update([&session](ServerState s) {
        s.session = session;
        return s;
    });
    // If the server stopped while the body was read, update calls neither function and the answer
    // goes out without tokens.
    route.access.update([&answer](ServerState s) {
        s.session->status = SessionStatus::sending;
        for (auto &[id, file] : s.session->files) {
            if (file.status != FileStatus::queue)
                continue;
            file.token = newRandomId();
            file.desiredName = file.file.fileName;
            // Only queued files get a token, so the answer's map lists exactly the accepted files.
            answer.files.insertOrAssign(id, *file.token);
        }
        return s;
    });
    ref.read(receiveSessionGuardProvider).watch(session.sessionId);
    writeNetworkLog(ref, QStringLiteral("[TCP] Confirming upload from %1, %2 of %3")
                             .arg(peerTextForLog(record->alias), ip, names.join(QStringLiteral(", "))));
    co_return jsonResponse(200, toMap(answer));
}

} // namespace kestrine
