#pragma once

#include "network/client/PeerHttpClient.h"

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kestrine {

// The offer of one file: a new id, its name, size, type, timestamp in milliseconds and origin;
// a preview only for a single in-memory text file (its bytes as strict UTF-8, which throws
// std::invalid_argument when malformed).
FileDto fileDtoFromCrossFile(const CrossFile &file, bool onlyFile);

// Offers the files to the target's pre-upload route under a send session and uploads what the
// target accepts. Returns when all is over; the outcome is the session's final status (a fully
// successful push removes the session). Throws only while building the offer, before any session
// exists. The session is kept under `sessionId`, or under a fresh id when that names a session
// that is still running (SendSessionsNotifier::openSession).
QCoro::Task<> sendPrepareUpload(Container &ref, QList<CrossFile> files, QString pairId, QString sessionId,
                                Device target);

// The uploads of an accepted session, one after the other, each streamed from its file.
QCoro::Task<> uploadFiles(Container &ref, QString sessionId, std::shared_ptr<PeerHttpClient> client, Device target);

} // namespace kestrine
