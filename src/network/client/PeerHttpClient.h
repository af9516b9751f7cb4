#pragma once

#include "network/client/PeerResponse.h"

#include "core/state/Handles.h"
#include "core/records/Records.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace kestrine {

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
// connection only when the server's certificate has the expected fingerprint.
class PeerHttpClient : public QObject {
    Q_OBJECT
public:
    PeerHttpClient(const StoredSecurityContext &identity, PeerClientTimeouts timeouts, QObject *parent = nullptr);
    ~PeerHttpClient() override;

    const PeerClientTimeouts &timeouts() const { return m_timeouts; }

    QCoro::Task<PeerResponse> get(PeerRequest request);
    QCoro::Task<PeerResponse> postJson(PeerRequest request, QByteArray json);
    // Streams the open file as the body with its size as Content-Length. The file must stay open
    // until the task ends.
    QCoro::Task<PeerResponse> postFile(PeerRequest request, QFile *file, QString contentType,
                                       UploadProgress progress = {});

private:
    QNetworkRequest prepare(const PeerRequest &request) const;
    QCoro::Task<PeerResponse> exchange(QNetworkReply *reply, PeerRequest request, bool hasBody,
                                       UploadProgress progress);

    QSslConfiguration m_tls;
    PeerClientTimeouts m_timeouts;
    QNetworkAccessManager m_manager;
};

} // namespace kestrine
