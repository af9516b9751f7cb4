/*
 * Runs one outgoing push. sendPrepareUpload builds a file offer, opens a send session, posts the
 * offer to the peer's pre-upload route and maps the answer onto the session; uploadFiles then
 * streams each accepted file in order. Session edits go through change or changeFile, which mutate
 * a copy via SendSessionsNotifier::updateSession and leave a vanished session absent. Between
 * files the loop re-reads the session, so a status other than sending, such as a cancel by the
 * receiver, stops it. Progress fractions go to ProgressNotifier under the local session id.
 */
#include "network/transfers/SendUpload.h"

#include "network/NetworkLogLine.h"
#include "network/client/PeerHttpClients.h"
#include "network/client/PeerUrls.h"
#include "network/transfers/SendSessions.h"
#include "network/transfers/TransferProgress.h"

#include "core/records/Codecs.h"
#include "core/gallery/FileTypes.h"
#include "core/startup/LogText.h"
#include "core/state/Timings.h"
#include "core/records/Uuid.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <stdexcept>

namespace kestrine {

namespace {

using SessionChange = std::function<void(SendSessionState &)>;

void change(SendSessionsNotifier &sessions, const QString &id, const SessionChange &fn)
{
    // A missing session yields none, so an edit never recreates a removed session.
    sessions.updateSession(id, [&fn](const std::optional<SendSessionState> &s) -> std::optional<SendSessionState> {
        if (!s)
            return std::nullopt;
        SendSessionState next = *s;
        fn(next);
        return next;
    });
}

void changeFile(SendSessionsNotifier &sessions, const QString &id, const QString &fileId,
                const std::function<void(SendingFile &)> &fn)
{
    // An unknown fileId leaves the session's content unchanged, but the unchanged copy is still
    // republished.
    change(sessions, id, [&](SendSessionState &s) {
        if (SendingFile *file = s.files.value(fileId))
            fn(*file);
    });
}

std::int64_t nowMs(Container &ref) { return ref.read(clockProvider).nowUtc().millisecondsSinceEpoch(); }

QString peerLabel(const Device &target) { return peerTextForLog(target.alias) + QStringLiteral(", ") + target.ip; }

// The accepted answer, with every id the peer gave checked before it can reach a URL.
PrepareUploadResponseDto decodeAnswer(const PeerResponse &response)
{
    const auto json = response.jsonObject();
    if (!json)
        throw CodecError("the answer is not a JSON object");
    PrepareUploadResponseDto answer = fromMap<PrepareUploadResponseDto>(*json);
    checkedPeerId(answer.sessionId, "sessionId");
    // Only the token values are checked here; the map keys are only ever used as lookups against
    // local file ids.
    for (const auto &[id, token] : answer.files)
        checkedPeerId(token, "token");
    return answer;
}

// The file's bytes as the body's source: the file itself, or the in-memory bytes put into a
// temporary file so every upload goes through the one streamed primitive.
std::unique_ptr<QFile> openBody(const SendingFile &file)
{
    if (file.path) {
        auto body = std::make_unique<QFile>(*file.path);
        if (!body->open(QIODevice::ReadOnly))
            throw std::runtime_error("Could not open file: " + body->errorString().toStdString());
        return body;
    }
    if (file.bytes) {
        auto body = std::make_unique<QTemporaryFile>();
        // A short write or a failed rewind throws instead of uploading a truncated body; the seek
        // puts the read position back at the start after writing.
        if (!body->open() || body->write(*file.bytes) != file.bytes->size() || !body->seek(0))
            throw std::runtime_error("Could not buffer the file");
        return body;
    }
    // This throw happens inside uploadFiles' per-file try, so it fails only that file.
    throw std::runtime_error("The file has neither a path nor bytes");
}

} // namespace

FileDto fileDtoFromCrossFile(const CrossFile &file, bool onlyFile)
{
    FileDto dto;
    // Each call makes a new id, so offering the same file twice gives two separate entries.
    dto.id = newRandomId();
    dto.fileName = file.name;
    dto.size = file.size;
    dto.fileType = file.fileType;
    // The preview needs a single file and in-memory bytes; a text file given only by path gets
    // none.
    if (onlyFile && file.fileType == FileType::text && file.bytes) {
        // Stateless decoding followed by hasError rejects a malformed or truncated sequence
        // anywhere in the buffer.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(*file.bytes);
        if (decoder.hasError())
            throw std::invalid_argument("the text file is not valid UTF-8");
        dto.preview = text;
    }
    if (file.timestamp)
        dto.timestamp = file.timestamp->millisecondsSinceEpoch();
    dto.fingerprint = file.fingerprint;
    dto.alias = file.alias;
    return dto;
}

QCoro::Task<> sendPrepareUpload(Container &ref, QList<CrossFile> files, QString pairId, QString sessionId,
                                Device target)
{
    // This token covers only the pre-upload request; uploadFiles stores a new token per file, so a
    // cancel aborts whichever request is then in flight.
    auto cancelToken = std::make_shared<CancelToken>();
    OrderedMap<SendingFile> sending;
    PrepareUploadRequestDto body;
    body.pairId = pairId;
    for (const CrossFile &file : files) {
        // onlyFile comes from the whole list, so a preview appears only when exactly one file is
        // offered.
        const FileDto dto = fileDtoFromCrossFile(file, files.size() == 1);
        sending.insertOrAssign(dto.id, SendingFile{dto, FileStatus::queue, std::nullopt, file.thumbnail, file.path,
                                                   file.bytes, std::nullopt});
        body.files.insertOrAssign(dto.id, dto);
    }
    SendSessionState session;
    session.sessionId = sessionId;
    session.target = target;
    session.files = sending;
    session.cancelToken = cancelToken;
    SendSessionsNotifier &sessions = ref.read(sendSessionsProvider);
    // From here on the returned id names the session, since openSession may have given it a fresh
    // one.
    const QString id = sessions.openSession(session);

    writeNetworkLog(ref, QStringLiteral("[TCP] Sending /PRE-UPLOAD to %1").arg(peerLabel(target)));
    const std::shared_ptr<PeerHttpClient> client = ref.read(httpClientsProvider).longClient;
    PeerResponse response;
    try {
        PeerRequest request{buildDeviceUrl(ApiRoute::preUpload, target), target.fingerprint, cancelToken};
        response = co_await client->postJson(std::move(request), QByteArray::fromStdString(dumpJson(toMap(body))));
    } catch (const std::exception &e) {
        // A thrown client error joins the bad-answer path as a client failure with status 0.
        response = PeerResponse{PeerFailure::client, 0, {}, QString::fromUtf8(e.what()), {}};
    }
    if (!response.ok()) {
        const QString text = describeHttpError(response);
        writeNetworkLog(ref, peerTextForLog(text));
        change(sessions, id, [&](SendSessionState &s) {
            // 403 and 409 get their own statuses and no error message; every other failure keeps
            // the described text.
            if (response.failure == PeerFailure::httpStatus && response.status == 403) {
                s.status = SessionStatus::declined;
            } else if (response.failure == PeerFailure::httpStatus && response.status == 409) {
                s.status = SessionStatus::recipientBusy;
            } else {
                s.status = SessionStatus::finishedWithErrors;
                s.errorMessage = text;
            }
        });
        co_return;
    }
    PrepareUploadResponseDto answer;
    // A 204 has no body: answer stays empty, so the check below finishes and removes the session.
    if (response.status != 204) {
        try {
            answer = decodeAnswer(response);
        } catch (const std::exception &e) {
            const QString text = QString::fromUtf8(e.what());
            change(sessions, id, [&](SendSessionState &s) {
                s.status = SessionStatus::finishedWithErrors;
                s.errorMessage = text;
            });
            co_return;
        }
        change(sessions, id, [&](SendSessionState &s) { s.remoteSessionId = answer.sessionId; });
    }
    // No accepted files, 204 included: the push counts as done and the session is removed at once,
    // so nothing is kept.
    if (answer.files.isEmpty()) {
        change(sessions, id, [](SendSessionState &s) { s.status = SessionStatus::finished; });
        sessions.removeSendSession(id);
        co_return;
    }
    // Files the peer gave no token for are marked skipped, and uploadFiles passes over them.
    change(sessions, id, [&](SendSessionState &s) {
        for (auto &[fileId, file] : s.files) {
            if (const QString *token = answer.files.value(fileId))
                file.token = *token;
            else
                file.status = FileStatus::skipped;
        }
        s.status = SessionStatus::sending;
    });
    co_await uploadFiles(ref, id, client, target);
}

QCoro::Task<> uploadFiles(Container &ref, QString sessionId, std::shared_ptr<PeerHttpClient> client, Device target)
{
    SendSessionsNotifier &sessions = ref.read(sendSessionsProvider);
    ProgressNotifier &progress = ref.read(progressProvider);
    const SendSessionState *start = sessions.session(sessionId);
    // A session that is already gone, for example removed, uploads nothing.
    if (!start)
        co_return;
    const std::optional<QString> remoteSessionId = start->remoteSessionId;
    // The loop walks a copy of the files, so republished sessions do not disturb it; tokens come
    // from this copy.
    const OrderedMap<SendingFile> files = start->files;
    const std::int64_t startTime = nowMs(ref);
    change(sessions, sessionId, [startTime](SendSessionState &s) { s.startTime = startTime; });

    bool anyFailed = false;
    for (const auto &[fileId, file] : files) {
        if (!file.token)
            continue;
        // Only a session that still exists with another status ends the loop; for example a cancel
        // by the receiver sets canceledByReceiver.
        if (const SendSessionState *s = sessions.session(sessionId); s && s->status != SessionStatus::sending)
            break;
        const QString shownName = peerTextForLog(file.file.fileName);
        writeNetworkLog(ref, QStringLiteral("[TCP] Uploading %1 to %2").arg(shownName, peerLabel(target)));
        changeFile(sessions, sessionId, fileId, [](SendingFile &f) { f.status = FileStatus::sending; });

        auto cancel = std::make_shared<CancelToken>();
        // The per-file token stored in the session lets a cancel abort this upload rather than an
        // earlier finished one.
        change(sessions, sessionId, [&cancel](SendSessionState &s) { s.cancelToken = cancel; });
        PeerResponse response;
        try {
            std::unique_ptr<QFile> body = openBody(file);
            // A size other than the offered one throws and fails only this file.
            if (body->size() != file.file.size)
                throw std::runtime_error("The file changed since it was offered");
            PeerQuery query;
            if (remoteSessionId)
                query.append({QStringLiteral("sessionId"), *remoteSessionId});
            query.append({QStringLiteral("fileId"), fileId});
            query.append({QStringLiteral("token"), *file.token});
            PeerRequest request{buildDeviceUrl(ApiRoute::upload, target, query), target.fingerprint, cancel};
            UploadProgress reports;
            reports.interval = ref.read(timingsProvider).uploadProgressInterval;
            reports.clock = ref.read(clockProvider).monotonic;
            // A structured binding captured by name is beyond clang 15, which builds the fuzz targets.
            reports.onProgress = [&progress, sessionId, id = fileId](qint64 sent, qint64 total) {
                // A total of zero or less reports nothing, which avoids dividing by zero.
                if (total > 0)
                    progress.setFileProgress(sessionId, id, static_cast<double>(sent) / static_cast<double>(total));
            };
            // body is owned by this frame across the await, so the client reads from a file that
            // stays open until the upload returns.
            response = co_await client->postFile(std::move(request), body.get(), mimeTypeOf(file.file.fileName),
                                                 std::move(reports));
        } catch (const std::exception &e) {
            response = PeerResponse{PeerFailure::client, 0, {}, QString::fromUtf8(e.what()), {}};
        }
        if (response.ok()) {
            // Success sets the fraction to 1 even when the last report was lower or none came.
            progress.setFileProgress(sessionId, fileId, 1.0);
            changeFile(sessions, sessionId, fileId, [](SendingFile &f) { f.status = FileStatus::finished; });
            continue;
        }
        // A failed file does not stop the loop; the remaining files are still tried.
        anyFailed = true;
        const QString text = describeHttpError(response);
        writeNetworkLog(ref, QStringLiteral("[TCP] Error while uploading %1: %2").arg(shownName, peerTextForLog(text)));
        changeFile(sessions, sessionId, fileId, [&text](SendingFile &f) {
            f.status = FileStatus::failed;
            f.errorMessage = text;
        });
    }

    // After the loop, a status other than sending means the push was ended elsewhere: the session
    // keeps the status that was set, and no end status is written here.
    if (const SendSessionState *s = sessions.session(sessionId); s && s->status != SessionStatus::sending) {
        writeNetworkLog(ref, QStringLiteral("[TCP] Uploading was canceled"));
        co_return;
    }
    if (anyFailed) {
        const std::int64_t end = nowMs(ref);
        change(sessions, sessionId, [end](SendSessionState &s) {
            s.status = SessionStatus::finishedWithErrors;
            s.endTime = end;
        });
        writeNetworkLog(ref, QStringLiteral("[TCP] Uploading finished with errors"));
        co_return;
    }
    // A fully successful push removes the session and its progress entry, so nothing is kept for
    // it.
    sessions.removeSendSession(sessionId);
    writeNetworkLog(ref, QStringLiteral("[TCP] Uploading finished successfully"));
}

} // namespace kestrine
