/*
 * Runs a TLS session over a non-blocking socket with OpenSSL, reading and writing through the
 * custom socket BIO. Two QSocketNotifiers drive the state machine from connecting through
 * handshaking and open to closing and closed. Decrypted bytes collect in m_in and read() takes
 * them from m_inPos. Reading stops while m_readLimit bytes are held, so pressure reaches the
 * sender. Outgoing bytes queue in m_out and are handed to SSL_write until the socket is full.
 * OpenSSL can need the opposite direction, so m_writeWantsRead and m_readWantsWrite route the next
 * notification back. Every end passes through release(), which closes the descriptor, and
 * emitClosed(), which emits closed at most once.
 */
#include "network/http/TlsStream.h"

#include "network/http/SocketBio.h"
#include "network/http/TlsContext.h"

#include <QCryptographicHash>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace kestrine {

namespace {

// Decrypted bytes are taken from OpenSSL this much at a time.
constexpr qsizetype kReadPiece = 64 * 1024;
// A queued write is handed to OpenSSL at most this much at a time (it makes 16 KiB records).
constexpr qsizetype kWritePiece = 256 * 1024;

// Produces the same form as fingerprintOf: lower-case hex SHA-1 of the DER bytes, empty when the
// peer sent no certificate.
QString fingerprintOfPeer(SSL *ssl)
{
    X509 *certificate = SSL_get0_peer_certificate(ssl);
    if (!certificate)
        return {};
    // The first i2d_X509 call, with a null output, only measures. The second writes into the
    // buffer and advances out.
    const int length = i2d_X509(certificate, nullptr);
    if (length <= 0)
        return {};
    QByteArray der(length, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(der.data());
    i2d_X509(certificate, &out);
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex());
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString tlsError()
{
    // Peeks without removing the error, and callers clear the queue afterwards.
    const char *reason = ERR_reason_error_string(ERR_peek_last_error());
    return reason ? QStringLiteral("TLS error: %1").arg(QString::fromLatin1(reason)) : QStringLiteral("TLS error");
}

} // namespace

TlsStream::TlsStream(int descriptor, std::shared_ptr<TlsContext> context, bool server, QObject *parent)
    : ByteStream(parent), m_descriptor(descriptor), m_context(std::move(context)),
      m_state(server ? State::handshaking : State::connecting)
{
    // A negative descriptor makes a stream that is already closed, which connectTo uses to report
    // a socket() failure through a later fail().
    if (descriptor < 0) {
        m_state = State::closed;
        return;
    }
    m_readNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    m_writeNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Write);
    // Both start disabled. The queued handshake from accept() or the write notifier that connectTo
    // enables starts the traffic.
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &TlsStream::onReadable);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &TlsStream::onWritable);
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_ssl = SSL_new(m_context->handle());
    BIO *socket = m_ssl ? newSocketBio(descriptor) : nullptr;
    if (!socket) {
        ERR_clear_error();
        // Queued, so the caller has connected to closed before it is emitted.
        QMetaObject::invokeMethod(this, [this] { fail(Failure::other, QStringLiteral("TLS setup failed")); },
                                  Qt::QueuedConnection);
        return;
    }
    // One BIO serves both directions. The SSL object owns it from here and frees it in SSL_free.
    SSL_set_bio(m_ssl, socket, socket);
    if (server)
        SSL_set_accept_state(m_ssl);
    else
        SSL_set_connect_state(m_ssl);
}

// release() does not touch m_ssl, so the descriptor is closed first and the session freed after.
TlsStream::~TlsStream()
{
    release();
    if (m_ssl)
        SSL_free(m_ssl);
}

TlsStream *TlsStream::accept(int descriptor, std::shared_ptr<TlsContext> context, QObject *parent)
{
    auto *stream = new TlsStream(descriptor, std::move(context), true, parent);
    // The caller connects its signals first; the client's hello is usually there already.
    QMetaObject::invokeMethod(stream, &TlsStream::handshake, Qt::QueuedConnection);
    return stream;
}

TlsStream *TlsStream::connectTo(quint32 address, quint16 port, std::shared_ptr<TlsContext> context, QObject *parent)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        const int error = errno;
        // Reported from the loop like any other connect failure, so the caller handles one path
        // only.
        auto *stream = new TlsStream(-1, std::move(context), false, parent);
        QMetaObject::invokeMethod(
            stream, [stream, error] { stream->fail(Failure::other, systemError(error)); }, Qt::QueuedConnection);
        return stream;
    }
    auto *stream = new TlsStream(descriptor, std::move(context), false, parent);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address);
    // A non-blocking connect normally answers EINPROGRESS. The socket turns writable once the
    // outcome is known, and finishConnect reads it then.
    if (::connect(descriptor, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0 || errno == EINPROGRESS) {
        // Connected or not, the outcome is read once the socket is writable.
        stream->m_writeNotifier->setEnabled(true);
    } else {
        const int error = errno;
        QMetaObject::invokeMethod(
            stream,
            [stream, error] {
                // Example: ECONNREFUSED becomes refused, EHOSTUNREACH becomes unreachable, and
                // anything else becomes other, with the system's text in each case.
                stream->fail(error == ECONNREFUSED ? Failure::refused
                             : error == ENETUNREACH || error == EHOSTUNREACH ? Failure::unreachable
                                                                              : Failure::other,
                             systemError(error));
            },
            Qt::QueuedConnection);
    }
    return stream;
}

void TlsStream::onReadable()
{
    // During the handshake, readiness in either direction goes to SSL_do_handshake, which decides
    // what it needs next.
    if (m_state == State::handshaking) {
        handshake();
        return;
    }
    // A write that stalled on WANT_READ is retried first, now that bytes have arrived.
    if (m_writeWantsRead) {
        m_writeWantsRead = false;
        pumpWrite();
    }
    pumpRead();
}

void TlsStream::onWritable()
{
    switch (m_state) {
    case State::connecting:
        finishConnect();
        return;
    case State::handshaking:
        handshake();
        return;
    case State::open:
    case State::closing:
        // The mirror case: a read that stalled on WANT_WRITE is retried now that the socket is
        // writable.
        if (m_readWantsWrite) {
            m_readWantsWrite = false;
            pumpRead();
        }
        pumpWrite();
        return;
    case State::closed:
        return;
    }
}

void TlsStream::finishConnect()
{
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the result of the asynchronous connect, and 0 means connected.
    if (::getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error != 0) {
        fail(error == ECONNREFUSED                            ? Failure::refused
             : error == ENETUNREACH || error == EHOSTUNREACH ? Failure::unreachable
                                                              : Failure::other,
             systemError(error));
        return;
    }
    m_state = State::handshaking;
    emit connected();
    // A connected handler may have closed or aborted the stream, so the handshake starts only if
    // the state is unchanged.
    if (m_state == State::handshaking)
        handshake();
}

void TlsStream::handshake()
{
    if (m_state != State::handshaking)
        return;
    // Stale errors are cleared, so SSL_get_error judges only this call.
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl);
    if (result == 1) {
        m_state = State::open;
        // Taken before encrypted is emitted, so its handlers can read peerFingerprint().
        m_peerFingerprint = fingerprintOfPeer(m_ssl);
        // The socket is always writable, so leaving write notifications on would wake the loop
        // with nothing to do.
        m_writeNotifier->setEnabled(false);
        m_readNotifier->setEnabled(true);
        emit encrypted();
        // An encrypted handler may have closed the stream.
        if (m_state != State::open)
            return;
        // pumpRead takes application data that arrived with the last handshake flight. pumpWrite
        // sends what was queued while the handshake ran, because write() only queues until then.
        pumpRead();
        pumpWrite();
        return;
    }
    switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        m_readNotifier->setEnabled(true);
        // Writability is ignored while OpenSSL waits for the peer, so the loop does not spin.
        m_writeNotifier->setEnabled(false);
        return;
    case SSL_ERROR_WANT_WRITE:
        m_writeNotifier->setEnabled(true);
        return;
    default:
        ERR_clear_error();
        // Any other outcome, including the peer closing mid-handshake, ends the stream as a
        // handshake failure.
        fail(Failure::handshake, QStringLiteral("TLS handshake failed"));
        return;
    }
}

QByteArray TlsStream::read(qint64 maxBytes)
{
    // Example: over a 100-byte m_in with m_inPos 60 and n equal to 40, the copy is bytes 60 to 99,
    // m_inPos reaches 100 and the buffer is emptied.
    const qsizetype n = qMin<qint64>(maxBytes, bytesAvailable());
    QByteArray out = m_in.mid(m_inPos, n);
    m_inPos += n;
    if (m_inPos == m_in.size()) {
        m_in.resize(0); // keeps the buffer for the next read
        m_inPos = 0;
    }
    // Room again: OpenSSL may hold decrypted bytes the socket will not announce.
    if (isEncrypted() && !m_readQueued && !m_closedByPeer && (m_readLimit <= 0 || bytesAvailable() < m_readLimit)) {
        m_readQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_readQueued = false;
                pumpRead();
            },
            Qt::QueuedConnection);
    }
    return out;
}

void TlsStream::pumpRead()
{
    // m_pumpingRead keeps a pump started from a signal handler from nesting inside this one.
    if (!isEncrypted() || m_pumpingRead || m_closedByPeer)
        return;
    m_pumpingRead = true;
    const qint64 before = bytesAvailable();
    bool ended = false;
    for (;;) {
        // Example: with a 256 KiB limit and 200 KiB held, room is 56 KiB. Without a limit, each
        // pass asks for 64 KiB.
        qint64 room = m_readLimit > 0 ? m_readLimit - bytesAvailable() : kReadPiece;
        if (room <= 0) {
            // The reader is behind: let the socket fill and the sender wait.
            m_readNotifier->setEnabled(false);
            break;
        }
        room = qMin<qint64>(room, kReadPiece);
        // Consumed bytes are dropped only once they are at least half the buffer. Example: with
        // 100 KiB held and m_inPos at 60 KiB, 60 KiB are removed.
        if (m_inPos > 0 && m_inPos >= m_in.size() / 2) {
            m_in.remove(0, m_inPos);
            m_inPos = 0;
        }
        const qsizetype at = m_in.size();
        // OpenSSL decrypts straight into the buffer's new tail, which is then cut to the bytes
        // read.
        m_in.resize(at + room);
        ERR_clear_error();
        const int n = SSL_read(m_ssl, m_in.data() + at, int(room));
        // Saved at once, because later calls may change errno before noteEnd sees it.
        const int readErrno = errno;
        if (n > 0) {
            m_in.resize(at + n);
            continue;
        }
        m_in.resize(at);
        const int error = SSL_get_error(m_ssl, n);
        if (error == SSL_ERROR_WANT_READ) {
            m_readNotifier->setEnabled(true);
            break;
        }
        if (error == SSL_ERROR_WANT_WRITE) {
            m_readWantsWrite = true;
            m_writeNotifier->setEnabled(true);
            break;
        }
        ended = true;
        noteEnd(error, readErrno);
        break;
    }
    m_pumpingRead = false;
    // One readyRead per pump, and only when bytes were added.
    if (bytesAvailable() > before)
        emit readyRead();
    // Closed follows readyRead, so the reader has the last bytes first. The state check skips it
    // when a readyRead handler already closed the stream.
    if (ended && m_state != State::closed) {
        release();
        emitClosed();
    }
}

void TlsStream::write(QByteArray bytes)
{
    // Bytes written before the handshake ends stay queued and go out from handshake()'s pumpWrite.
    if (bytes.isEmpty() || m_state == State::closed || m_state == State::closing)
        return;
    // m_outBytes counts what is queued but not yet accepted by OpenSSL.
    m_outBytes += bytes.size();
    m_out.append(std::move(bytes));
    // A write from a bytesWritten handler is taken by the pump that is running.
    if (m_state != State::open || m_pumpingWrite)
        return;
    // Handed to OpenSSL at once, so an answer does not wait for the loop; but what follows from
    // it (bytesWritten, closed) is told from the loop, as QAbstractSocket does: a caller is never
    // re-entered from inside its own write, half-way through setting up what it sends next.
    qint64 written = 0;
    if (!writeQueued(written)) {
        release();
        QMetaObject::invokeMethod(this, &TlsStream::emitClosed, Qt::QueuedConnection);
        return;
    }
    if (written > 0)
        tellWritten(written);
}

// Adds up the counts of several writes. Example: writes of 10 and then 20 bytes before the loop
// runs give one bytesWritten(30). The isEncrypted check drops the count once the stream has
// closed.
void TlsStream::tellWritten(qint64 bytes)
{
    m_untoldWritten += bytes;
    if (m_tellQueued)
        return;
    m_tellQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tellQueued = false;
            const qint64 told = std::exchange(m_untoldWritten, 0);
            if (told > 0 && isEncrypted())
                emit bytesWritten(told);
        },
        Qt::QueuedConnection);
}

// Hands queued bytes to OpenSSL until the socket is full; false when the stream failed.
bool TlsStream::writeQueued(qint64 &written)
{
    while (!m_out.isEmpty()) {
        const QByteArray &front = m_out.front();
        // Example: with 600 KiB left in the front buffer, the first call offers 256 KiB.
        const int piece = int(qMin<qsizetype>(front.size() - m_outPos, kWritePiece));
        ERR_clear_error();
        // After WANT_WRITE the same bytes are offered again from m_outPos, and the context's
        // moving-buffer mode lets their address differ.
        const int n = SSL_write(m_ssl, front.constData() + m_outPos, piece);
        const int writeErrno = errno;
        if (n > 0) {
            written += n;
            m_outBytes -= n;
            m_outPos += n;
            if (m_outPos == front.size()) {
                m_out.removeFirst();
                m_outPos = 0;
            }
            continue;
        }
        const int error = SSL_get_error(m_ssl, n);
        if (error == SSL_ERROR_WANT_WRITE) {
            m_writeNotifier->setEnabled(true);
            return true;
        }
        if (error == SSL_ERROR_WANT_READ) {
            m_writeWantsRead = true;
            m_readNotifier->setEnabled(true);
            return true;
        }
        noteEnd(error, writeErrno);
        return false;
    }
    // Everything was accepted, so write readiness is of no use until more is queued.
    m_writeNotifier->setEnabled(false);
    return true;
}

void TlsStream::pumpWrite()
{
    if (m_pumpingWrite || !isEncrypted())
        return;
    m_pumpingWrite = true;
    for (;;) {
        qint64 written = 0;
        if (!writeQueued(written)) {
            m_pumpingWrite = false;
            release();
            emitClosed();
            return;
        }
        if (written == 0)
            break;
        // Emitted directly, because pumpWrite runs from the loop and never from inside a caller's
        // write.
        emit bytesWritten(written);
        // What the handler queued goes out in this same loop, not in a nested one.
        if (!isEncrypted() || m_out.isEmpty() || m_writeNotifier->isEnabled() || m_writeWantsRead)
            break;
    }
    m_pumpingWrite = false;
    // A close waits until the queue is empty and completes here.
    if (m_out.isEmpty() && m_state == State::closing)
        finishClose();
}

// Sorts a failed SSL_read or SSL_write into the peer's end or a real failure, and only a real
// failure sets m_failure and the error text.
void TlsStream::noteEnd(int sslError, int systemErrno)
{
    // The peer's end: its close_notify, its FIN, or a reset (a peer gone while we wrote). Nothing
    // more will come and nothing went wrong on our side.
    const bool peerGone = sslError == SSL_ERROR_ZERO_RETURN || socketBioPeerEnded(SSL_get_rbio(m_ssl)) ||
                          (sslError == SSL_ERROR_SYSCALL && (systemErrno == ECONNRESET || systemErrno == EPIPE));
    if (peerGone) {
        m_closedByPeer = true;
    } else {
        m_failure = Failure::reset;
        m_errorString = sslError == SSL_ERROR_SYSCALL ? systemError(systemErrno) : tlsError();
    }
    ERR_clear_error();
}

void TlsStream::close()
{
    if (m_state == State::closed)
        return;
    // Before the handshake ends there is no session to close cleanly, so the socket is simply
    // dropped.
    if (m_state != State::open) {
        abort();
        return;
    }
    // In the closing state write() refuses new bytes, and pumpWrite finishes the close once the
    // queue drains.
    m_state = State::closing;
    if (m_out.isEmpty())
        finishClose();
}

void TlsStream::finishClose()
{
    // The peer learns that nothing more comes; its answer to what it already has cannot be lost,
    // it has everything.
    ERR_clear_error();
    // The result is not checked: on a non-blocking socket this sends close_notify without waiting
    // for the peer's.
    SSL_shutdown(m_ssl);
    ERR_clear_error();
    ::shutdown(m_descriptor, SHUT_WR);
    release();
    emitClosed();
}

void TlsStream::abort()
{
    if (m_state == State::closed)
        return;
    release();
    emitClosed();
}

void TlsStream::fail(Failure failure, const QString &text)
{
    // Guarded by m_closedEmitted rather than the state, so a stream made already closed still
    // reports its failure.
    if (m_closedEmitted)
        return;
    m_failure = failure;
    m_errorString = text;
    release();
    emitClosed();
}

void TlsStream::release()
{
    m_state = State::closed;
    // The notifiers are dropped before the descriptor closes, so none watches a number the system
    // may hand out again.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    // Queued bytes not yet accepted by OpenSSL are dropped.
    m_out.clear();
    m_outBytes = 0;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

void TlsStream::emitClosed()
{
    // Close paths can meet, for example noteEnd followed by fail, and the guard keeps closed to
    // one emission.
    if (m_closedEmitted)
        return;
    m_closedEmitted = true;
    emit closed();
}

} // namespace kestrine
