#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kestrine {

// The port could not be bound; the text is the socket layer's.
class ServerBindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A listening IPv4 TCP socket that accepts by itself, so that its owner sees every connection
// before anything is spent on it, and so that running out of file handles rests the listener for
// a while instead of waking the loop again at once for a connection it cannot take.
class TcpListener : public QObject {
    Q_OBJECT
public:
    // Receives each accepted socket (non-blocking, close-on-exec; the receiver owns it) with the
    // peer's IPv4 address in host order.
    using AcceptHandler = std::function<void(int descriptor, quint32 peerAddress)>;

    TcpListener(AcceptHandler onAccepted, std::chrono::milliseconds pauseAfterShortage, QObject *parent = nullptr);
    ~TcpListener() override;

    // Listens on every IPv4 interface. Throws ServerBindError.
    void listen(quint16 port);
    quint16 port() const { return m_port; }
    bool isListening() const { return m_descriptor >= 0; }
    void close();

private:
    void acceptPending();

    AcceptHandler m_onAccepted;
    std::chrono::milliseconds m_pause;
    int m_descriptor = -1;
    quint16 m_port = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_resume;
    bool m_shortageReported = false;
};

} // namespace kestrine
