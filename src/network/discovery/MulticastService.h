#pragma once

#include "core/state/Container.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>

class QUdpSocket;

namespace kestrine {

// "K10|<fingerprint>|<port>", or "K10|<fingerprint>|exit".
QByteArray buildAnnouncement(const QString &fingerprint, std::int64_t port, bool exit);

// A datagram the listener acts on: an announcement of a port, or of leaving (no port).
struct MulticastAnnouncement {
    QString fingerprint;
    std::optional<std::int64_t> port;
    bool operator==(const MulticastAnnouncement &) const = default;
};

// Thrown for a payload that is not UTF-8: the listener writes it to the network log.
class MulticastDatagramError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The accept rules. None for what is ignored without a word: fewer than three fields, a first field
// not beginning with "K", this device's own fingerprint, a fingerprint that is not 40 lower-case hex
// digits, a third field that is neither "exit" nor a port 1–65535. Fields after the third are ignored.
std::optional<MulticastAnnouncement> parseMulticastDatagram(const QByteArray &payload, const QString &ownFingerprint);

// A UDP socket bound to 0.0.0.0:port (0: any free port) that joined group, multicast loopback off.
// The group is joined on every interface that can carry it (up, running, multicast, not loopback,
// with an IPv4 address); one that refuses does not stop the others, and with none of them the
// system's default interface is used. None, logged as "Failed to bind socket" on "Multicast",
// when the bind fails or no join succeeds.
std::unique_ptr<QUdpSocket> bindMulticastSocket(const QString &group, std::uint16_t port = 0);

// The listening socket and the announcements of this device.
class MulticastService : public QObject {
    Q_OBJECT
public:
    explicit MulticastService(Container &container);
    ~MulticastService() override;

    // One datagram on a socket of its own, to the group at multicastPort, else port.
    QCoro::Task<> sendAnnouncement(bool exit = false);
    // Answers whether a listener was running.
    QCoro::Task<bool> startMulticastListener();
    QCoro::Task<bool> stopMulticastListener();

    bool isListening() const { return m_listening; }
    bool isStarting() const { return m_starting; }

    // Greets an announcing peer; its answer lists it and refreshes its paired record.
    QCoro::Task<> helloAnnouncedDevice(QString ip, std::int64_t port, QString expectedFingerprint);

private:
    void handleMulticastDatagrams();
    QCoro::Task<> handleMulticastDatagram(QByteArray payload, QString senderIp);
    void addLog(const QString &text);

    Container &m_ref;
    bool m_listening = false;
    bool m_starting = false;
    std::unique_ptr<QUdpSocket> m_socket;
    QString m_ownFingerprint;
};

extern const Provider<MulticastService> multicastProvider;

} // namespace kestrine
