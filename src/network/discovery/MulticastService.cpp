/*
 * Builds and reads the "K10|fingerprint|port" announcements and runs the UDP multicast side of
 * discovery. sendAnnouncement binds a short-lived socket and sends one datagram per eligible
 * interface. startMulticastListener binds the long-lived socket whose readyRead drains datagrams
 * into handleMulticastDatagram, which parses each one and either drops the sender on an exit or
 * greets it with a hello whose answer lists it and updates its paired record. m_starting and
 * m_listening are shared between start and stop: start always stops first, and stop waits while a
 * start is in progress.
 */
#include "network/discovery/MulticastService.h"

#include "network/protocol/CertificateRule.h"
#include "network/discovery/DiscoveryProbes.h"
#include "network/discovery/NearbyDevices.h"
#include "network/NetworkLogLine.h"
#include "network/server/ServerNotifier.h"

#include "core/state/CoreProviders.h"
#include "core/devices/FavoritesStore.h"
#include "core/startup/Logging.h"
#include "core/identity/SecurityProvider.h"
#include "core/state/Timings.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QStringDecoder>
#include <QUdpSocket>
#include <QVariant>

#include <algorithm>

namespace kestrine {

namespace {

// Digits only, one to five of them, no leading zero, at most 65535: "8080" gives 8080, while "0",
// "080", "+80" and "65536" are refused, so port 0 is never accepted.
std::optional<std::int64_t> announcedPort(const QString &text)
{
    if (text.isEmpty() || text.size() > 5 || text.front() == QLatin1Char('0'))
        return std::nullopt;
    std::int64_t port = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        port = port * 10 + (c.unicode() - '0');
    }
    if (port > 65535)
        return std::nullopt;
    return port;
}

// The interfaces a multicast group can be joined and sent on.
QList<QNetworkInterface> multicastInterfaces()
{
    QList<QNetworkInterface> eligible;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        // An interface qualifies with any IPv4 entry, private or not, once it is up, running,
        // multicast-capable and not loopback.
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) || !flags.testFlag(QNetworkInterface::CanMulticast))
            continue;
        const auto entries = iface.addressEntries();
        if (std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry &entry) {
                return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
            }))
            eligible << iface;
    }
    return eligible;
}

struct MulticastTarget {
    QString group;
    std::int64_t port = 0;
};

MulticastTarget multicastTarget(const SettingsState &settings)
{
    // Listener and announcements share this target: multicastPort when set, otherwise the server
    // port setting.
    return {settings.multicastGroup, settings.multicastPort.value_or(settings.port)};
}

} // namespace

QByteArray buildAnnouncement(const QString &fingerprint, std::int64_t port, bool exit)
{
    const QString last = exit ? QStringLiteral("exit") : QString::number(port);
    return QStringLiteral("K10|%1|%2").arg(fingerprint, last).toUtf8();
}

std::optional<MulticastAnnouncement> parseMulticastDatagram(const QByteArray &payload, const QString &ownFingerprint)
{
    // One datagram decoded as a whole; invalid UTF-8 raises MulticastDatagramError rather than
    // returning none, so the listener logs it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(payload);
    if (decoder.hasError())
        throw MulticastDatagramError("The datagram is not valid UTF-8");
    const QStringList fields = text.split(QLatin1Char('|'));
    // Only the leading "K" of the first field is checked; the own-fingerprint and format tests
    // both drop the datagram without a word.
    if (fields.size() <= 2 || !fields[0].startsWith(QLatin1Char('K')) || fields[1] == ownFingerprint ||
        !isWellFormedFingerprint(fields[1]))
        return std::nullopt;
    // Exit is recognised before the port rules, so "K10|<fingerprint>|exit" yields an announcement
    // without a port.
    if (fields[2] == QLatin1String("exit"))
        return MulticastAnnouncement{fields[1], std::nullopt};
    const auto port = announcedPort(fields[2]);
    if (!port)
        return std::nullopt;
    return MulticastAnnouncement{fields[1], port};
}

std::unique_ptr<QUdpSocket> bindMulticastSocket(const QString &group, std::uint16_t port)
{
    auto socket = std::make_unique<QUdpSocket>();
    // Every failure path logs its reason, closes the socket and returns none.
    const auto fail = [&](const QString &error) -> std::unique_ptr<QUdpSocket> {
        loggers::multicast.warning(QStringLiteral("Failed to bind socket"), error);
        socket->close();
        return nullptr;
    };
    const QHostAddress groupAddress(group);
    // A group setting that is unicast or IPv6 makes both sending and listening give up.
    if (groupAddress.protocol() != QAbstractSocket::IPv4Protocol || !groupAddress.isMulticast())
        return fail(QStringLiteral("%1 is not an IPv4 multicast group").arg(group));
    // ShareAddress with the reuse hint lets more than one socket bind the same port.
    if (!socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return fail(socket->errorString());
    int joined = 0;
    for (const QNetworkInterface &iface : multicastInterfaces()) {
        if (socket->joinMulticastGroup(groupAddress, iface))
            ++joined;
        else
            loggers::multicast.fine(QStringLiteral("Interface %1 refused the group: %2")
                                        .arg(iface.name(), socket->errorString()));
    }
    // The default interface is tried only when no eligible interface joined; its failure is the
    // only join failure that fails the bind.
    if (joined == 0 && !socket->joinMulticastGroup(groupAddress))
        return fail(socket->errorString());
    // Datagrams sent from this host are not looped back to it.
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(0));
    return socket;
}

MulticastService::MulticastService(Container &container) : m_ref(container) {}

MulticastService::~MulticastService() = default;

void MulticastService::addLog(const QString &text) { writeNetworkLog(m_ref, text); }

QCoro::Task<> MulticastService::sendAnnouncement(bool exit)
{
    const SettingsState settings = m_ref.read(settingsProvider).state();
    const MulticastTarget target = multicastTarget(settings);
    // Port 0: the sending socket takes any free port and is closed at the end, leaving the
    // listener's socket alone.
    std::unique_ptr<QUdpSocket> socket = bindMulticastSocket(target.group);
    if (!socket)
        co_return;
    const auto &server = m_ref.read(serverProvider).state();
    // The running server's port when there is one, else the configured port.
    const QByteArray datagram = buildAnnouncement(m_ref.read(securityProvider).state().certificateHash,
                                                  server ? server->port : settings.port, exit);
    addLog(exit ? QStringLiteral("[UDP] Sending exit announcement to %1").arg(target.group)
                : QStringLiteral("[UDP] Announcement of this device to %1").arg(target.group));
    // Once on every interface that can carry it, so a device on two networks is heard on both;
    // without such an interface, wherever the routing table sends the group.
    const QHostAddress group(target.group);
    const auto port = static_cast<quint16>(target.port);
    const QList<QNetworkInterface> interfaces = multicastInterfaces();
    if (interfaces.isEmpty()) {
        if (socket->writeDatagram(datagram, group, port) < 0)
            addLog(QStringLiteral("[UDP] %1").arg(socket->errorString()));
    }
    for (const QNetworkInterface &iface : interfaces) {
        // Selects the outgoing interface for each write; a failed write is logged and the next
        // interface is still tried.
        socket->setMulticastInterface(iface);
        if (socket->writeDatagram(datagram, group, port) < 0)
            addLog(QStringLiteral("[UDP] %1").arg(socket->errorString()));
    }
    socket->close();
}

QCoro::Task<bool> MulticastService::stopMulticastListener()
{
    // Polls every multicastStopPoll while a start runs, so a stop cannot miss a socket that start
    // is about to install.
    while (m_starting)
        co_await sleepFor(m_ref.read(timingsProvider).multicastStopPoll, m_ref.stopSource());
    if (!m_listening)
        co_return false;
    // Destroying the socket closes it and ends its readyRead connection.
    m_socket.reset();
    m_listening = false;
    co_return true;
}

QCoro::Task<bool> MulticastService::startMulticastListener()
{
    // Stopping first makes start a restart too; the answer is whether the old listener ran, not
    // whether the new one bound.
    const bool wasListening = co_await stopMulticastListener();
    m_starting = true;
    // Read at each start, so announcements carrying the current certificate hash are dropped.
    m_ownFingerprint = m_ref.read(securityProvider).state().certificateHash;
    const MulticastTarget target = multicastTarget(m_ref.read(settingsProvider).state());
    std::unique_ptr<QUdpSocket> socket = bindMulticastSocket(target.group, static_cast<std::uint16_t>(target.port));
    // When the bind fails nothing is installed and m_listening stays false, as the stop above left
    // it.
    if (socket) {
        addLog(wasListening ? QStringLiteral("[UDP] Restarting multicast listener on %1").arg(target.port)
                            : QStringLiteral("[UDP] Starting multicast listener on %1").arg(target.port));
        connect(socket.get(), &QUdpSocket::readyRead, this, &MulticastService::handleMulticastDatagrams);
        m_socket = std::move(socket);
        m_listening = true;
    }
    // Cleared on both outcomes, which releases any stop waiting above.
    m_starting = false;
    co_return wasListening;
}

void MulticastService::handleMulticastDatagrams()
{
    // Reads every queued datagram for one readyRead; m_socket is re-checked on each pass.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            return;
        bool isIpv4 = false;
        const quint32 sender = datagram.senderAddress().toIPv4Address(&isIpv4);
        if (!isIpv4)
            continue;
        handleMulticastDatagram(datagram.data(), QHostAddress(sender).toString());
    }
}

QCoro::Task<> MulticastService::handleMulticastDatagram(QByteArray payload, QString senderIp)
{
    try {
        const auto announcement = parseMulticastDatagram(payload, m_ownFingerprint);
        if (!announcement)
            co_return;
        if (!announcement->port) {
            // An exit is logged even when it changes nothing: the entry at the sender's address is
            // removed only when its fingerprint matches the announced one.
            addLog(QStringLiteral("[UDP] Exit announcement from %1").arg(senderIp));
            NearbyDevicesNotifier &nearby = m_ref.read(nearbyDevicesProvider);
            // Only the device itself may announce its leaving.
            if (const Device *device = nearby.state().devices.value(senderIp);
                device && device->fingerprint == announcement->fingerprint)
                nearby.removeDevice(senderIp);
            co_return;
        }
        addLog(QStringLiteral("[UDP] Announcement from %1, port %2").arg(senderIp).arg(*announcement->port));
        // The announced fingerprint becomes the expected one for the hello.
        co_await helloAnnouncedDevice(senderIp, *announcement->port, announcement->fingerprint);
    } catch (const std::exception &e) {
        // A payload that is not UTF-8 and any failure of the hello end in the network log, not
        // outward.
        addLog(QStringLiteral("[UDP] %1").arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<> MulticastService::helloAnnouncedDevice(QString ip, std::int64_t port, QString expectedFingerprint)
{
    loggers::nearbyDevices.fine(QStringLiteral("Sending /HELLO to %1").arg(ip));
    const std::optional<Device> device =
        co_await m_ref.read(discoveryProbesProvider).sendHello(ip, port, expectedFingerprint);
    // No device means no acceptable answer: nothing is listed or updated.
    if (!device)
        co_return;
    // The favorites store gets the answer's alias with the sender's address and the announced
    // port, not the answer's port.
    m_ref.read(nearbyDevicesProvider).registerDevice(*device);
    co_await m_ref.read(favoritesProvider)
        .dispatch(UpdateFavoriteDeviceAction(device->fingerprint, device->alias, ip, port));
}

const Provider<MulticastService> multicastProvider{
    "multicastProvider", [](Container &c) { return std::make_shared<MulticastService>(c); }};

} // namespace kestrine
