/*
 * Owns a non-blocking IPv4 listening socket watched by a QSocketNotifier. On each read
 * notification it takes up to kAcceptsPerWake connections with accept4 and passes each descriptor,
 * with the peer's host-order address, to the handler. When accept fails for lack of descriptors or
 * memory, the notifier is disabled and a single-shot timer re-enables it after the pause, with one
 * warning per shortage. listen() first closes any earlier socket, so calling it again rebinds.
 */
#include "network/http/TcpListener.h"

#include "core/startup/Logging.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrine {

namespace {

// Taken from a busy listener per wake-up, so that requests already in progress keep their turn.
constexpr int kAcceptsPerWake = 64;

// Maps the three common bind failures to fixed texts and falls back to strerror for all other
// codes.
std::string bindErrorText(int error)
{
    // The texts the rest of the program (and its users) already know from Qt's sockets.
    switch (error) {
    case EADDRINUSE:
        return "The bound address is already in use";
    case EACCES:
        return "The address is protected";
    case EADDRNOTAVAIL:
        return "The address is not available";
    default:
        return std::strerror(error);
    }
}

} // namespace

TcpListener::TcpListener(AcceptHandler onAccepted, std::chrono::milliseconds pauseAfterShortage, QObject *parent)
    : QObject(parent), m_onAccepted(std::move(onAccepted)), m_pause(pauseAfterShortage)
{
    m_resume.setSingleShot(true);
    // Checks the notifier because close() may have reset it while the pause was pending.
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
    });
}

TcpListener::~TcpListener() { close(); }

void TcpListener::listen(quint16 port)
{
    close();
    // Non-blocking, so accept4 reports an empty backlog instead of waiting. Close-on-exec keeps
    // the socket out of child processes.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        throw ServerBindError(bindErrorText(errno));
    const int on = 1;
    // A restart on the same port must not wait for the old connections' TIME_WAIT.
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // INADDR_ANY binds every IPv4 interface.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    // getsockname reads back the port really bound. Example: listen(0) lets the kernel pick a free
    // port, and m_port then holds that port.
    if (::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(descriptor, SOMAXCONN) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // errno is saved before ::close, which may overwrite it.
        const int error = errno;
        ::close(descriptor);
        throw ServerBindError(bindErrorText(error));
    }
    m_descriptor = descriptor;
    m_port = ntohs(address.sin_port);
    m_notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TcpListener::acceptPending);
}

void TcpListener::close()
{
    m_resume.stop();
    // The notifier is dropped before its descriptor is closed, so it never watches a closed
    // descriptor.
    m_notifier.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

void TcpListener::acceptPending()
{
    // m_descriptor is checked on every turn because the handler may close the listener.
    for (int i = 0; i < kAcceptsPerWake && m_descriptor >= 0; ++i) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int accepted =
            ::accept4(m_descriptor, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            const int error = errno;
            // These failures concern a single connection that was already gone or interrupted, so
            // the loop moves on to the next one.
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue;
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
                // The connection stays in the backlog; the notifier would report it again at once.
                m_notifier->setEnabled(false);
                m_resume.start(m_pause);
                if (!m_shortageReported)
                    loggers::server.warning(QStringLiteral("Not accepting connections for a while"),
                                            QString::fromLocal8Bit(std::strerror(error)));
                m_shortageReported = true;
            }
            // An empty backlog (EAGAIN) and any other error end this wake-up, and the next
            // notification tries again.
            return;
        }
        // A successful accept ends the shortage, so the next one is logged again.
        m_shortageReported = false;
        // The address arrives in network order and is handed on in host order.
        m_onAccepted(accepted, ntohl(peer.sin_addr.s_addr));
    }
}

} // namespace kestrine
