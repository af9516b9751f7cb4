#pragma once

#include "network/http/ByteStream.h"

#include <QSocketNotifier>

#include <memory>

typedef struct ssl_st SSL;

namespace kestrine {

class TlsContext;

// One TLS connection over a non-blocking TCP socket, driven by the event loop: OpenSSL reads
// and writes the socket itself, so decrypted bytes are copied once on their way to the reader
// and a large write goes out in full-size records.
class TlsStream : public ByteStream {
    Q_OBJECT
public:
    enum class Failure { none, refused, unreachable, handshake, reset, other };

    // Takes an accepted socket and handshakes as the server.
    static TlsStream *accept(int descriptor, std::shared_ptr<TlsContext> context, QObject *parent = nullptr);
    // Connects to the IPv4 address (host order) and handshakes as the client. A failure to
    // connect arrives as closed() with failure(), never from inside this call.
    static TlsStream *connectTo(quint32 address, quint16 port, std::shared_ptr<TlsContext> context,
                                QObject *parent = nullptr);
    ~TlsStream() override;

    bool isEncrypted() const { return m_state == State::open || m_state == State::closing; }
    // Lower-case hex SHA-1 of the DER form of the certificate the peer presented; empty for none.
    const QString &peerFingerprint() const { return m_peerFingerprint; }
    Failure failure() const { return m_failure; }
    // Whether the peer ended the stream: closed it, reset it, or was gone when we wrote.
    bool closedByPeer() const { return m_closedByPeer; }
    QString errorString() const { return m_errorString; }
    QString failureText() const override { return m_closedByPeer ? QString() : m_errorString; }

    qint64 bytesAvailable() const override { return m_in.size() - m_inPos; }
    QByteArray read(qint64 maxBytes) override;
    void write(QByteArray bytes) override;
    qint64 bytesToWrite() const override { return m_outBytes; }
    void setReadLimit(qint64 bytes) override { m_readLimit = bytes; }
    void close() override;
    void abort() override;
    bool isOpen() const override { return m_state != State::closed; }

signals:
    // The TCP connection is up (client side); the handshake follows.
    void connected();
    void encrypted();

private:
    enum class State { connecting, handshaking, open, closing, closed };

    TlsStream(int descriptor, std::shared_ptr<TlsContext> context, bool server, QObject *parent);

    void onReadable();
    void onWritable();
    void finishConnect();
    void handshake();
    void pumpRead();
    void pumpWrite();
    void tellWritten(qint64 bytes);
    bool writeQueued(qint64 &written);
    void finishClose();
    // Settles why an SSL call failed for good, from SSL_get_error and the errno right after it.
    void noteEnd(int sslError, int systemErrno);
    void fail(Failure failure, const QString &text);
    void release();
    void emitClosed();

    int m_descriptor;
    std::shared_ptr<TlsContext> m_context;
    SSL *m_ssl = nullptr;
    State m_state;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    QString m_peerFingerprint;

    QByteArray m_in;
    qsizetype m_inPos = 0;
    qint64 m_readLimit = 0;
    bool m_readWantsWrite = false;
    bool m_pumpingRead = false;
    bool m_readQueued = false;

    QList<QByteArray> m_out;
    qsizetype m_outPos = 0;
    qint64 m_outBytes = 0;
    bool m_writeWantsRead = false;
    bool m_pumpingWrite = false;
    qint64 m_untoldWritten = 0;
    bool m_tellQueued = false;

    Failure m_failure = Failure::none;
    QString m_errorString;
    bool m_closedByPeer = false;
    bool m_closedEmitted = false;
};

} // namespace kestrine
