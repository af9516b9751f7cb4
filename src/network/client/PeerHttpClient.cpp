#include "network/client/PeerHttpClient.h"

#include "network/http/TlsConfig.h"
#include "core/records/Uuid.h"

#include <QFile>
#include <QMetaEnum>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <climits>

namespace kestrine {

namespace {

// A one-shot timer for any duration: QTimer takes an int of milliseconds, and the long client's
// 30 days do not fit, so the wait is taken in slices.
class LongTimer : public QObject {
public:
    explicit LongTimer(std::function<void()> onExpiry) : m_onExpiry(std::move(onExpiry))
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &LongTimer::step);
    }
    void start(milliseconds duration)
    {
        m_remaining = duration;
        step();
    }
    void stop()
    {
        m_timer.stop();
        m_remaining = milliseconds::zero();
    }

private:
    void step()
    {
        if (m_remaining <= milliseconds::zero()) {
            m_onExpiry();
            return;
        }
        const milliseconds slice = std::min(m_remaining, milliseconds(INT_MAX / 2));
        m_remaining -= slice;
        // A zero-length step still goes through the loop, so a wait of 0 never fires inside start().
        m_timer.start(slice);
    }

    std::function<void()> m_onExpiry;
    QTimer m_timer;
    milliseconds m_remaining{0};
};

enum class AbortReason {
    none,
    connectTimeout,
    sendTimeout,
    answerTimeout,
    totalTimeout,
    canceled,
    tooLarge,
    certificateMismatch
};

milliseconds steadyNow()
{
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// Watches one reply from the moment it is issued: the certificate check, the connect, send and
// answer bounds, the answer's size, cancellation and upload progress.
class ExchangeWatch : public QObject {
public:
    ExchangeWatch(QNetworkReply *reply, const PeerRequest &request, const PeerClientTimeouts &timeouts, bool hasBody,
                  UploadProgress progress)
        : m_reply(reply), m_expected(request.expectedFingerprint), m_timeouts(timeouts), m_hasBody(hasBody),
          m_progress(std::move(progress)), m_outboundTimer([this] { onOutboundExpired(); }),
          m_answerTimer([this] { abortFor(AbortReason::answerTimeout); }),
          m_totalTimer([this] { abortFor(AbortReason::totalTimeout); })
    {
        if (!m_progress.clock)
            m_progress.clock = steadyNow;
        if (m_progress.onProgress)
            m_lastReport = m_progress.clock();
        connect(reply, &QNetworkReply::sslErrors, this, &ExchangeWatch::onSslErrors);
        connect(reply, &QNetworkReply::encrypted, this, &ExchangeWatch::onEncrypted);
        connect(reply, &QNetworkReply::requestSent, this, &ExchangeWatch::onRequestSent);
        connect(reply, &QNetworkReply::uploadProgress, this, &ExchangeWatch::onUploadProgress);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ExchangeWatch::onAnswerStarted);
        connect(reply, &QNetworkReply::downloadProgress, this, &ExchangeWatch::onDownloadProgress);
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_outboundTimer.stop();
            m_answerTimer.stop();
            m_totalTimer.stop();
        });
        m_outboundTimer.start(m_timeouts.connectAndSend);
        if (m_timeouts.total)
            m_totalTimer.start(*m_timeouts.total);
        if (request.cancel) {
            request.cancel->onCancel([watch = QPointer<ExchangeWatch>(this)] {
                if (watch)
                    watch->abortFor(AbortReason::canceled);
            });
        }
    }

    AbortReason reason() const { return m_reason; }
    bool certificateRefused() const { return m_certificateRefused; }
    QString seenFingerprint() const { return m_seenFingerprint; }

private:
    bool acceptable(const QString &fingerprint) const
    {
        if (fingerprint.isEmpty())
            return false;
        return !m_expected || fingerprint == *m_expected;
    }

    // Runs while the TLS handshake waits for us. Only the exact errors about this certificate are
    // ignored, so a later reconnect of the same connection to another certificate is judged anew.
    void onSslErrors(const QList<QSslError> &errors)
    {
        const QSslCertificate certificate = m_reply->sslConfiguration().peerCertificate();
        const QString fingerprint = fingerprintOf(certificate);
        m_seenFingerprint = fingerprint;
        bool sameCertificate = true;
        for (const QSslError &error : errors)
            sameCertificate = sameCertificate && (error.certificate().isNull() || error.certificate() == certificate);
        if (acceptable(fingerprint) && sameCertificate)
            m_reply->ignoreSslErrors(errors);
        else
            m_certificateRefused = true;
    }

    // A second look once the handshake is done, before Qt writes the request.
    void onEncrypted()
    {
        const QString fingerprint = fingerprintOf(m_reply->sslConfiguration().peerCertificate());
        m_seenFingerprint = fingerprint;
        if (!acceptable(fingerprint)) {
            m_certificateRefused = true;
            abortFor(AbortReason::certificateMismatch);
            return;
        }
        m_connected = true;
        m_outboundTimer.start(m_timeouts.connectAndSend);
    }

    // After the header; the body may still be on its way, or already gone.
    void onRequestSent()
    {
        m_connected = true;
        if (m_sent)
            return;
        if (m_hasBody)
            m_outboundTimer.start(m_timeouts.connectAndSend);
        else
            onRequestComplete();
    }

    void onUploadProgress(qint64 sent, qint64 total)
    {
        if (m_sent)
            return;
        m_outboundTimer.start(m_timeouts.connectAndSend);
        if (m_progress.onProgress && total > 0) {
            const milliseconds now = m_progress.clock();
            if (now - m_lastReport >= m_progress.interval) {
                m_lastReport = now;
                m_progress.onProgress(sent, total);
            }
        }
        if (total > 0 && sent == total)
            onRequestComplete();
    }

    void onDownloadProgress(qint64 received, qint64 total)
    {
        onAnswerStarted();
        if (received > m_timeouts.maxAnswerBytes || total > m_timeouts.maxAnswerBytes)
            abortFor(AbortReason::tooLarge);
    }

    // The peer answering means it has everything it wants from us.
    void onAnswerStarted() { onRequestComplete(); }

    void onRequestComplete()
    {
        if (m_sent)
            return;
        m_sent = true;
        m_outboundTimer.stop();
        if (m_timeouts.answer)
            m_answerTimer.start(*m_timeouts.answer);
    }

    void onOutboundExpired() { abortFor(m_connected ? AbortReason::sendTimeout : AbortReason::connectTimeout); }

    void abortFor(AbortReason reason)
    {
        if (m_reply->isFinished())
            return;
        if (m_reason == AbortReason::none)
            m_reason = reason;
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    std::optional<QString> m_expected;
    PeerClientTimeouts m_timeouts;
    bool m_hasBody;
    UploadProgress m_progress;
    milliseconds m_lastReport{0};
    LongTimer m_outboundTimer;
    LongTimer m_answerTimer;
    LongTimer m_totalTimer;
    AbortReason m_reason = AbortReason::none;
    bool m_connected = false;
    bool m_sent = false;
    bool m_certificateRefused = false;
    QString m_seenFingerprint;
};

PeerResponse clientFailure(const QString &text)
{
    PeerResponse response;
    response.failure = PeerFailure::client;
    response.errorText = text;
    return response;
}

PeerResponse connectionFailure(const QString &text)
{
    PeerResponse response;
    response.failure = PeerFailure::connection;
    response.errorText = text;
    return response;
}

// Texts of our own: Qt's errorString() carries the URL with its query, and queries carry tokens.
PeerResponse failureFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return connectionFailure(QStringLiteral("Connection refused"));
    case QNetworkReply::RemoteHostClosedError:
        return connectionFailure(QStringLiteral("Connection closed by the peer"));
    case QNetworkReply::HostNotFoundError:
        return connectionFailure(QStringLiteral("Host not found"));
    case QNetworkReply::TimeoutError:
        return connectionFailure(QStringLiteral("Connection timed out"));
    case QNetworkReply::SslHandshakeFailedError:
        return connectionFailure(QStringLiteral("TLS handshake failed"));
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return connectionFailure(QStringLiteral("Peer unreachable"));
    case QNetworkReply::OperationCanceledError:
        return clientFailure(QStringLiteral("Request canceled"));
    default:
        break;
    }
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return clientFailure(QStringLiteral("Request failed (%1)").arg(QLatin1String(name ? name : "unknown error")));
}

PeerResponse abortedFor(AbortReason reason)
{
    switch (reason) {
    case AbortReason::connectTimeout:
        return clientFailure(QStringLiteral("Connection timed out"));
    case AbortReason::sendTimeout:
        return clientFailure(QStringLiteral("Sending the request timed out"));
    case AbortReason::answerTimeout:
        return clientFailure(QStringLiteral("No answer in time"));
    case AbortReason::totalTimeout:
        return clientFailure(QStringLiteral("Request timed out"));
    case AbortReason::canceled:
        return clientFailure(QStringLiteral("Request canceled"));
    case AbortReason::tooLarge:
        return clientFailure(QStringLiteral("Answer too large"));
    case AbortReason::certificateMismatch:
    case AbortReason::none:
        break;
    }
    return connectionFailure(QStringLiteral("Certificate mismatch"));
}

struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

} // namespace

PeerHttpClient::PeerHttpClient(const StoredSecurityContext &identity, PeerClientTimeouts timeouts, QObject *parent)
    : QObject(parent), m_tls(clientTlsConfiguration(identity)), m_timeouts(timeouts)
{
    // Fail closed: the self-signed peer raises errors, and only the fingerprint check may wave
    // them through.
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_tls.setAllowedNextProtocols({});
    m_manager.setProxy(QNetworkProxy::NoProxy);
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager.setStrictTransportSecurityEnabled(false);
    m_manager.setAutoDeleteReplies(false);
}

namespace {
// Kept-alive connections are given up well before a peer's server closes them as idle (30 s), so
// that a request seldom meets a connection being closed under it (Qt sends it again if it does).
constexpr int kConnectionReuseSeconds = 15;
} // namespace

PeerHttpClient::~PeerHttpClient() = default;

QNetworkRequest PeerHttpClient::prepare(const PeerRequest &request) const
{
    QNetworkRequest out(request.url);
    out.setSslConfiguration(m_tls);
    // Qt keys its connection cache by the verify name: one pool per expected fingerprint, and a
    // pool of its own for each unknown probe, so no connection accepted for one device carries a
    // request meant for another.
    out.setPeerVerifyName(request.expectedFingerprint.value_or(newRandomId()));
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, kConnectionReuseSeconds);
    // Undecoded bodies only, so the answer cap counts what the peer really sent.
    out.setRawHeader("Accept-Encoding", "identity");
    return out;
}

QCoro::Task<PeerResponse> PeerHttpClient::get(PeerRequest request)
{
    QNetworkReply *reply = m_manager.get(prepare(request));
    UploadProgress noProgress;
    co_return co_await exchange(reply, std::move(request), false, std::move(noProgress));
}

QCoro::Task<PeerResponse> PeerHttpClient::postJson(PeerRequest request, QByteArray json)
{
    QNetworkRequest prepared = prepare(request);
    prepared.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_manager.post(prepared, json);
    UploadProgress noProgress;
    co_return co_await exchange(reply, std::move(request), true, std::move(noProgress));
}

QCoro::Task<PeerResponse> PeerHttpClient::postFile(PeerRequest request, QFile *file, QString contentType,
                                                   UploadProgress progress)
{
    QNetworkRequest prepared = prepare(request);
    prepared.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    prepared.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    QNetworkReply *reply = m_manager.post(prepared, file);
    co_return co_await exchange(reply, std::move(request), true, std::move(progress));
}

QCoro::Task<PeerResponse> PeerHttpClient::exchange(QNetworkReply *issued, PeerRequest request, bool hasBody,
                                                   UploadProgress progress)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(issued);
    ExchangeWatch watch(reply.get(), request, m_timeouts, hasBody, std::move(progress));
    co_await reply.get();

    // The certificate of the connection that really carried the request.
    QString fingerprint = fingerprintOf(reply->sslConfiguration().peerCertificate());
    if (fingerprint.isEmpty())
        fingerprint = watch.seenFingerprint();
    const bool wrongPeer = request.expectedFingerprint && !fingerprint.isEmpty() && fingerprint != *request.expectedFingerprint;

    PeerResponse response;
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (watch.certificateRefused() || wrongPeer) {
        response = connectionFailure(QStringLiteral("Certificate mismatch"));
    } else if (watch.reason() != AbortReason::none) {
        response = abortedFor(watch.reason());
    } else if (reply->bytesAvailable() > m_timeouts.maxAnswerBytes) {
        // All of it arrived before the progress signal could stop it.
        response = abortedFor(AbortReason::tooLarge);
    } else if (status > 0 && (status < 200 || status > 299)) {
        response.failure = PeerFailure::httpStatus;
        response.status = status;
        response.body = reply->readAll();
    } else if (reply->error() != QNetworkReply::NoError) {
        response = failureFor(reply->error());
        response.status = status;
    } else if (status == 0) {
        response = clientFailure(QStringLiteral("No answer"));
    } else {
        response.failure = PeerFailure::none;
        response.status = status;
        response.body = reply->readAll();
    }
    response.peerFingerprint = fingerprint;
    co_return response;
}

} // namespace kestrine
