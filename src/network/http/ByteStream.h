#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace kestrine {

// The decrypted bytes of one open connection, as an HTTP exchange reads and writes them. Writing
// never blocks: bytes are queued and go out as fast as the peer takes them.
class ByteStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;
    virtual void write(QByteArray bytes) = 0;
    // Bytes queued but not yet taken by the peer's side of the transport.
    virtual qint64 bytesToWrite() const = 0;
    // Stops taking bytes from the peer while this many wait for read(), so that a slow reader
    // slows the sender instead of filling memory.
    virtual void setReadLimit(qint64 bytes) = 0;
    // Sends what is queued, then ends the stream.
    virtual void close() = 0;
    // Ends the stream at once; queued bytes are dropped.
    virtual void abort() = 0;
    virtual bool isOpen() const = 0;
    // Why the stream failed; empty when it ended normally or the peer closed it.
    virtual QString failureText() const = 0;

signals:
    void readyRead();
    void bytesWritten(qint64 bytes);
    // The stream ended, by either side or by a failure; emitted once. Bytes already read stay
    // readable.
    void closed();
};

} // namespace kestrine
