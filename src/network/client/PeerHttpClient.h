#pragma once

#include "network/client/PeerResponse.h"

#include "core/state/Handles.h"
#include "core/records/Records.h"
#include "core/state/Stopping.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace kestrine {

class PeerExchange;
class TlsContext;
class TlsStream;

using std::chrono::milliseconds;

// connectAndSend bounds the connection (TCP and TLS) and then each pause while the request goes
// out; answer bounds the wait from the last byte sent to the last byte of the answer (none: a
// pairing request waits for a person).
struct PeerClientTimeouts {
    milliseconds connectAndSend{2000};
    std::optional<milliseconds> answer;
    // The whole request, from issue to the last byte of the answer (none: no such bound).
    std::optional<milliseconds> total;
    // An answer body beyond this is refused: peers only ever answer small JSON objects.
    qint64 maxAnswerBytes = 1024 * 1024;
};

struct PeerRequest {
    QUrl url;
    // The fingerprint the server must present; none for a probe of an unknown address, whose
    // answer the caller checks against PeerResponse::peerFingerprint instead.
    std::optional<QString> expectedFingerprint;
    // Cancelling aborts the request; it then ends as a client failure.
    std::shared_ptr<CancelToken> cancel;
};

// Progress of a streamed upload, reported at most once per interval (bytes sent, bytes in all).
struct UploadProgress {
    std::function<void(qint64 sent, qint64 total)> onProgress;
    milliseconds interval{100};
    // Monotonic time; tests pass their own.
    std::function<milliseconds()> clock;
};

// An HTTPS client for peers: presents this device's certificate, trusts no authority and uses a
// connection only when the server's certificate has the expected fingerprint. Connections to a
// peer are kept alive for a while and reused only for requests that expect the same fingerprint.
class PeerHttpClient : public QObject {
    Q_OBJECT
public:
    PeerHttpClient(const StoredSecurityContext &identity, PeerClientTimeouts timeouts, QObject *parent = nullptr);
    ~PeerHttpClient() override;

    const PeerClientTimeouts &timeouts() const { return m_timeouts; }

    QCoro::Task<PeerResponse> get(PeerRequest request);
    QCoro::Task<PeerResponse> postJson(PeerRequest request, QByteArray json);
    // Streams the open file from its current position to its end as the body, with that size as
    // Content-Length. The file must stay open until the task ends.
    QCoro::Task<PeerResponse> postFile(PeerRequest request, QFile *file, QString contentType,
                                       UploadProgress progress = {});

    // Its owner is going: every exchange under way ends at once and its caller resumes with
    // StoppedError, as does every request after this.
    void stop();

    // What one exchange sends: the request head and its body.
    struct Outgoing;

private:
    friend class PeerExchange;

    // A connection kept for reuse, or none; the pool's side of an exchange.
    TlsStream *takeIdle(const QString &key);
    void keepIdle(const QString &key, TlsStream *stream);
    const std::shared_ptr<TlsContext> &tlsContext() const { return m_context; }
    QCoro::Task<PeerResponse> exchange(PeerRequest request, Outgoing outgoing, UploadProgress progress);

    std::shared_ptr<TlsContext> m_context;
    PeerClientTimeouts m_timeouts;
    QHash<QString, QList<QPointer<TlsStream>>> m_idle;
    // Exchanges under way, ended by stop() or abandoned when the client goes.
    QList<PeerExchange *> m_exchanges;
    bool m_stopped = false;
};

} // namespace kestrine
