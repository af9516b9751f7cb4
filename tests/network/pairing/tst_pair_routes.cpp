// Hello and pair against a running server, with a raw client that presents any certificate or
// none: every status and text in the order the checks run, and what a pairing leaves behind.

#include "network/discovery/NearbyDevices.h"
#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/ScriptedHooks.h"
#include "support/ServerFixture.h"
#include "support/TestHttpClient.h"

#include "core/records/Codecs.h"
#include "core/devices/FavoritesStore.h"
#include "network/http/TlsConfig.h"
#include "core/records/Uuid.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Starts the server from ServerFixture and posts hello and pair requests to it over TLS. Each row
// picks the client certificate presented, then the test checks the status, the JSON answer, the
// lines logged under Network, and the favorites store. ScriptedHooks is installed as the
// NetworkUiHooks: its approval setting decides whether an approval page approves, declines, stays
// open or is left, and it records each page shown. init builds a new fixture per test with
// pairApprovalTimeout cut to 400 ms, and cleanup destroys it. The data tables list cases in the
// order the server applies its checks.
const QByteArray kMalformed = R"({"message":"Request body malformed"})";
const QByteArray kCertificate = R"({"message":"Client certificate does not match"})";
// Both 409 and 429 answer with this same body, so only the status tells which device holds the
// pending request.
const QByteArray kBusy = R"({"message":"Blocked by another session"})";
const QByteArray kNotAllowed = R"({"message":"Not allowed"})";
// Sent both when the user declines and when a request ends unanswered, so the body alone cannot
// tell the two apart.
const QByteArray kDeclined = R"({"message":"Pairing request declined"})";

// The alias carries HTML markup, which shows in the log lines and the stored alias that it is kept
// exactly as sent. The port defaults to 5123, and passing std::nullopt sends no port.
RegisterDto registerDto(const QString &fingerprint, const QString &version = QStringLiteral("K10"),
                        std::optional<std::int64_t> port = 5123)
{
    return RegisterDto{QStringLiteral("Peer <b>one</b>"), QStringLiteral("Linux"), DeviceType::linux, fingerprint,
                       port, version, 1};
}

QByteArray helloBody(const QString &fingerprint, const QString &version = QStringLiteral("K10"),
                     std::optional<std::int64_t> port = 5123)
{
    return toJson(registerDto(fingerprint, version, port)).toUtf8();
}

// The default pairId is the value approvalExchangesIds expects to find stored as the record's
// pairId.
QByteArray pairBody(const QString &fingerprint, const QString &version = QStringLiteral("K10"),
                    const QString &pairId = QStringLiteral("0123456789abcdef0123456789abcdef"))
{
    return toJson(PairDto{registerDto(fingerprint, version), pairId}).toUtf8();
}

// Every field differs from what a hello or pair would send, so a comparison shows which fields a
// request overwrote and which it kept. The pairId argument decides whether the record counts as
// paired.
FavoriteDevice storedRecord(const QString &fingerprint, std::optional<QString> pairId)
{
    FavoriteDevice record;
    record.id = QStringLiteral("11111111111111111111111111111111");
    record.fingerprint = fingerprint;
    record.ip = QStringLiteral("10.0.0.9");
    record.port = 4000;
    record.alias = QStringLiteral("Old name");
    record.deviceType = DeviceType::windows;
    record.pairId = std::move(pairId);
    record.allowCapture = false;
    record.hideDevice = true;
    record.monitor = 1;
    record.editedAlias = QStringLiteral("My desk");
    return record;
}

} // namespace

class TestPairRoutes : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ServerFixture> m_fixture;
    std::shared_ptr<ScriptedHooks> m_hooks;

    Container &container() { return m_fixture->container; }
    ServerNotifier &server() { return m_fixture->server(); }
    quint16 port() { return static_cast<quint16>(server().state()->port); }
    const FavoriteDevices &favorites() { return container().read(favoritesProvider).state(); }

    void store(const FavoriteDevice &record)
    {
        // await runs the dispatch to completion, so the record is in place before any request is
        // sent.
        await(container().read(favoritesProvider).dispatch(AddFavoriteDeviceAction(record)));
    }

    // True while the server holds a pending pair request, meaning both the response handler and
    // the asker's fingerprint are set.
    bool pairingWaits() const
    {
        const auto &state = m_fixture->server().state();
        // A missing state counts as not waiting.
        return state && state->pairResponseHandler && state->pairFingerprint;
    }

    // A pairing request that stays open on its own connection until the test drops it.
    std::unique_ptr<TestHttpClient> openPairing(const StoredSecurityContext &who)
    {
        auto client = std::make_unique<TestHttpClient>();
        // Returns null on any failure so that callers can QVERIFY the result. The caller keeps the
        // client alive, which keeps the connection, and with it the pending request, open.
        if (!client->connectTo(port(), clientCertificate(who)))
            return nullptr;
        client->write(requestText("POST", "/qorvex/remote/pair", pairBody(who.certificateHash)));
        // Waits until the server records the request as pending, so that the next request really
        // meets an occupied slot.
        if (!spinUntil([&] { return pairingWaits(); }))
            return nullptr;
        return client;
    }

    QByteArray ownRegisterJson() const
    {
        // The JSON this server must answer a hello with, and the info of a pair: the fixture's own
        // identity under the alias Desk, at the port held in the server state.
        return QByteArray::fromStdString(dumpJson(toMap(ownRegisterDto(
            m_fixture->container, ServerBinding{QStringLiteral("Desk"), ownIdentity().certificateHash, m_fixture->server().state()->port}))));
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ServerFixture>(ownIdentity());
        auto timings = std::make_shared<Timings>(m_fixture->container.read(timingsProvider));
        // Short enough that the time-out rows of unansweredRequestEndsDeclined end quickly.
        timings->pairApprovalTimeout = std::chrono::milliseconds(400);
        m_fixture->container.overrideWith(timingsProvider, timings);
        m_hooks = std::make_shared<ScriptedHooks>();
        m_fixture->container.overrideWith<NetworkUiHooks>(networkUiHooksProvider, m_hooks);
        // Started with port 0; port() reads the port back from the server state.
        server().startServer(QStringLiteral("Desk"), 0);
    }

    void cleanup()
    {
        // A new fixture per test keeps favorites, settings and pending pairings from carrying over
        // between tests.
        m_fixture.reset();
        m_hooks.reset();
    }

    void helloChecksInOrder_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer"); // empty: this device's RegisterDto

        // Each row breaks one check while passing all the earlier ones. Rows named "before version
        // and certificate" break several checks at once, and the earliest one decides the answer.
        QTest::newRow("not JSON") << "peer" << QByteArray("{\"alias\":") << 400 << kMalformed;
        QTest::newRow("an array") << "peer" << QByteArray("[]") << 400 << kMalformed;
        QTest::newRow("no fingerprint") << "peer" << QByteArray(R"({"alias":"a","version":"K10"})") << 400
                                        << kMalformed;
        QTest::newRow("fingerprint in capitals") << "peer" << QByteArray("UPPER") << 400 << kMalformed;
        QTest::newRow("empty fingerprint") << "none" << QByteArray("EMPTY") << 400 << kMalformed;
        // The own fingerprint gets 412 even though this row also sends version X10 and no
        // certificate, so this check runs before both of those.
        QTest::newRow("own fingerprint, before version and certificate")
            << "none" << QByteArray("OWN") << 412 << QByteArray(R"({"message":"Self-discovered"})");
        // X10 lacks the leading K, and the 405 wins over the missing certificate.
        QTest::newRow("version without K, before certificate") << "none" << QByteArray("X10") << 405 << kNotAllowed;
        // A lower-case k is refused as well; only a capital K passes.
        QTest::newRow("version in lower case") << "peer" << QByteArray("k10") << 405 << kNotAllowed;
        QTest::newRow("no certificate") << "none" << QByteArray("PEER") << 403 << kCertificate;
        QTest::newRow("certificate of another device") << "stranger" << QByteArray("PEER") << 403 << kCertificate;
        QTest::newRow("matching certificate") << "peer" << QByteArray("PEER") << 200 << QByteArray();
        // Any version starting with K is accepted, K2 as well as K10.
        QTest::newRow("another K version") << "peer" << QByteArray("K2") << 200 << QByteArray();
    }

    void helloChecksInOrder()
    {
        QFETCH(QString, certificate);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        // Capitalised bodies such as UPPER, EMPTY, OWN and PEER are markers that are turned here
        // into bodies built from the test identities; any other body is sent as written.
        if (body == "UPPER")
            body = helloBody(peerIdentity().certificateHash.toUpper());
        else if (body == "EMPTY")
            body = helloBody(QString());
        else if (body == "OWN")
            body = helloBody(ownIdentity().certificateHash, QStringLiteral("X10"));
        else if (body == "X10" || body == "k10" || body == "K2")
            body = helloBody(peerIdentity().certificateHash, QString::fromLatin1(body));
        else if (body == "PEER")
            body = helloBody(peerIdentity().certificateHash);

        // Created just before the request, so only this request's lines are recorded.
        LogRecorder log;
        const auto response = fetch(port(), "POST", "/qorvex/remote/hello", body, certificateOf(certificate));
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(response->body, answer.isEmpty() ? ownRegisterJson() : answer);
        const QStringList lines = log.messagesOf(QStringLiteral("Network"));
        // The greeting, then the nearby-device registry's line for the peer it now lists.
        if (status == 200)
            QCOMPARE(lines, (QStringList{QStringLiteral("[TCP] Received /HELLO from Peer <b>one</b>, 127.0.0.1"),
                                         QStringLiteral("[TCP] Discovered Peer <b>one</b>, 127.0.0.1")}));
        else
            QCOMPARE(lines, QStringList());
    }

    void helloRefreshesThePairedRecord_data()
    {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<qint64>("sentPort"); // -1: none sent
        QTest::addColumn<qint64>("storedPort"); // -1: the server's port
        // 5123 is in range and is stored as sent.
        QTest::newRow("port given") << true << qint64(5123) << qint64(5123);
        QTest::newRow("no port: the server's") << true << qint64(-1) << qint64(-1);
        // 70000 is above 65535, so the server falls back to its own port, just as when no port is
        // sent.
        QTest::newRow("port out of range: the server's") << true << qint64(70000) << qint64(-1);
        // storedPort is not read when there is no record; the favorites must stay empty.
        QTest::newRow("no record: nothing stored") << false << qint64(5123) << qint64(0);
    }

    void helloRefreshesThePairedRecord()
    {
        QFETCH(bool, hasRecord);
        QFETCH(qint64, sentPort);
        QFETCH(qint64, storedPort);
        // The pairId "p" makes this a paired record, which the hello refreshes.
        const FavoriteDevice before = storedRecord(peerIdentity().certificateHash, QStringLiteral("p"));
        if (hasRecord)
            store(before);
        // A row value of -1 becomes an absent port.
        const auto sent = sentPort < 0 ? std::nullopt : std::optional<std::int64_t>(sentPort);
        const auto response = fetch(port(), "POST", "/qorvex/remote/hello",
                                    helloBody(peerIdentity().certificateHash, QStringLiteral("K10"), sent), clientCertificate(peerIdentity()));
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        // The greeting peer is a nearby device at the port it can be reached on.
        const Device *nearby = container().read(nearbyDevicesProvider).state().devices.value(QStringLiteral("127.0.0.1"));
        QVERIFY(nearby);
        QCOMPARE(nearby->fingerprint, peerIdentity().certificateHash);
        // The same rule as for the stored port: 1 to 65535 is taken as sent, and anything else
        // becomes the server's port, so 70000 gives port().
        QCOMPARE(nearby->port, sentPort >= 1 && sentPort <= 65535 ? std::int64_t(sentPort) : std::int64_t(port()));
        if (!hasRecord) {
            QCOMPARE(favorites(), FavoriteDevices());
            return;
        }
        // Only alias, ip and port change; the id, pairId, device type and the user's choices stay
        // as stored, which is why windows survives a hello that says linux.
        FavoriteDevice expected = before;
        expected.alias = QStringLiteral("Peer <b>one</b>");
        expected.ip = QStringLiteral("127.0.0.1");
        expected.port = storedPort < 0 ? port() : storedPort;
        QCOMPARE(favorites(), FavoriteDevices{expected});
    }

    void pairChecksInOrder_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer"); // empty: a PairDto

        // The state column sets up the server before the request. "busy" leaves a pair request
        // open from the named identity, "block" turns on blockUnpaired with an optional stored
        // record, and "decline" makes the user decline.
        QTest::newRow("not JSON") << "" << "peer" << QByteArray("{") << 400 << kMalformed;
        QTest::newRow("no pairId") << "" << "peer" << QByteArray("NO_PAIR_ID") << 400 << kMalformed;
        QTest::newRow("info not an object") << "" << "peer" << QByteArray(R"({"info":1,"pairId":"x"})") << 400
                                            << kMalformed;
        QTest::newRow("fingerprint too short") << "" << "peer" << QByteArray("SHORT") << 400 << kMalformed;
        // A malformed body is refused even while another request waits, so parsing comes before
        // the busy check.
        QTest::newRow("malformed beats busy") << "busy peer" << "peer" << QByteArray("{") << 400 << kMalformed;
        // When the waiting request has the same fingerprint the answer is 429, and it wins over
        // both a bad version and a missing certificate.
        QTest::newRow("same device waits: 429 before version and certificate")
            << "busy peer" << "none" << QByteArray("X10") << 429 << kBusy;
        QTest::newRow("another device waits: 409") << "busy stranger" << "peer" << QByteArray("PEER") << 409
                                                   << kBusy;
        QTest::newRow("version without K, before certificate") << "" << "none" << QByteArray("X10") << 405
                                                               << kNotAllowed;
        // Pair, unlike hello, gives no 412: its own fingerprint fails the certificate match like
        // any other mismatch.
        QTest::newRow("own fingerprint is no 412") << "" << "none" << QByteArray("OWN") << 403 << kCertificate;
        QTest::newRow("no certificate") << "" << "none" << QByteArray("PEER") << 403 << kCertificate;
        QTest::newRow("certificate of another device") << "" << "stranger" << QByteArray("PEER") << 403
                                                       << kCertificate;
        // With blockUnpaired set, only a stored record that has a pairId lets the request through,
        // and everything else gets 404.
        QTest::newRow("blockUnpaired, unknown device") << "block" << "peer" << QByteArray("PEER") << 404
                                                       << QByteArray(R"({"message":"Not available"})");
        QTest::newRow("blockUnpaired, record without pairId")
            << "block, unpaired record" << "peer" << QByteArray("PEER") << 404
            << QByteArray(R"({"message":"Not available"})");
        QTest::newRow("blockUnpaired, paired record") << "block, paired record" << "peer" << QByteArray("PEER")
                                                      << 200 << QByteArray();
        QTest::newRow("approved") << "" << "peer" << QByteArray("PEER") << 200 << QByteArray();
        QTest::newRow("declined") << "decline" << "peer" << QByteArray("PEER") << 403 << kDeclined;
    }

    void pairChecksInOrder()
    {
        QFETCH(QString, state);
        QFETCH(QString, certificate);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        if (body == "NO_PAIR_ID")
            body = toJson(registerDto(peerIdentity().certificateHash)).toUtf8().prepend(R"({"info":)").append("}");
        else if (body == "SHORT")
            body = pairBody(peerIdentity().certificateHash.left(39));
        else if (body == "X10")
            body = pairBody(peerIdentity().certificateHash, QStringLiteral("X10"));
        else if (body == "OWN")
            body = pairBody(ownIdentity().certificateHash);
        else if (body == "PEER")
            body = pairBody(peerIdentity().certificateHash);

        std::unique_ptr<TestHttpClient> waiting;
        // leaveOpen keeps the first request's page unanswered, so that request holds the slot
        // while the tested request arrives.
        if (state.startsWith(QLatin1String("busy"))) {
            m_hooks->approval = ScriptedHooks::Approval::leaveOpen;
            waiting = openPairing(state.endsWith(QLatin1String("peer")) ? peerIdentity() : strangerIdentity());
            QVERIFY(waiting);
        }
        if (state.startsWith(QLatin1String("block"))) {
            container().read(settingsProvider).setBlockUnpaired(true);
            // "unpaired record" has to be tested first because it also ends with "paired record".
            if (state.endsWith(QLatin1String("unpaired record")))
                store(storedRecord(peerIdentity().certificateHash, std::nullopt));
            else if (state.endsWith(QLatin1String("paired record")))
                store(storedRecord(peerIdentity().certificateHash, QStringLiteral("old")));
        }
        if (state == QLatin1String("decline"))
            m_hooks->approval = ScriptedHooks::Approval::decline;
        // Counted from here, so the page of the busy request opened above is left out of the
        // count.
        const std::size_t pagesBefore = m_hooks->approvals.size();

        LogRecorder log;
        const auto response = fetch(port(), "POST", "/qorvex/remote/pair", body, certificateOf(certificate));
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->headers.value("content-type"), QByteArray("application/json"));
        const QStringList lines = log.messagesOf(QStringLiteral("Network"));
        const QString received = QStringLiteral("[TCP] Received /PAIR from Peer <b>one</b>, 127.0.0.1");
        if (answer.isEmpty()) {
            // An empty answer means success: the body is a PairDto whose info is this device's
            // RegisterDto and whose pairId is the id of the single stored record.
            const PairDto dto = fromJson<PairDto>(QString::fromUtf8(response->body));
            QCOMPARE(toJson(dto.info).toUtf8(), ownRegisterJson());
            QCOMPARE(favorites().size(), 1);
            QCOMPARE(dto.pairId, favorites().front().id);
            QCOMPARE(lines, (QStringList{received, QStringLiteral("[TCP] Approved pairing with Peer <b>one</b>, 127.0.0.1")}));
        } else {
            QCOMPARE(response->body, answer);
            if (state == QLatin1String("decline"))
                QCOMPARE(lines, (QStringList{received, QStringLiteral("[TCP] Declined pairing with Peer <b>one</b>, 127.0.0.1")}));
            else
                QCOMPARE(lines, QStringList());
        }
        // Only a request that passed every check reaches the user.
        QCOMPARE(m_hooks->approvals.size() - pagesBefore, std::size_t(status == 200 || (status == 403 && answer == kDeclined)));
        // The earlier request must still be waiting after this one was answered; aborting its
        // connection ends it so the check below can see the slot free.
        if (waiting) {
            QVERIFY(pairingWaits());
            waiting->socket.abort();
        }
        // Every row must leave no pending request behind.
        QVERIFY(spinUntil([&] { return !pairingWaits(); }));
    }

    void approvalExchangesIds()
    {
        const auto response = fetch(port(), "POST", "/qorvex/remote/pair", pairBody(peerIdentity().certificateHash), clientCertificate(peerIdentity()));
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        // One approved request brings the window forward exactly once.
        QCOMPARE(m_hooks->windowBroughtForward, 1);
        QCOMPARE(favorites().size(), 1);
        const FavoriteDevice &stored = favorites().front();
        // This device keeps the asker's id as pairId and answers the id of its own record.
        QCOMPARE(stored.pairId.value_or(QString()), QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(fromJson<PairDto>(QString::fromUtf8(response->body)).pairId, stored.id);
        QVERIFY(isWellFormedId(stored.id));
        QCOMPARE(stored.fingerprint, peerIdentity().certificateHash);
        QCOMPARE(stored.ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(stored.port, std::int64_t(5123));
        QCOMPARE(stored.alias, QStringLiteral("Peer <b>one</b>"));
        QCOMPARE(stored.deviceType, DeviceType::linux);
        QCOMPARE(stored.deviceModel.value_or(QString()), QStringLiteral("Linux"));
        // A first pairing stores the defaults: capture allowed, not hidden, no edited alias and no
        // monitor.
        QVERIFY(stored.allowCapture);
        QVERIFY(!stored.hideDevice);
        QVERIFY(!stored.editedAlias);
        QVERIFY(!stored.monitor);
        QVERIFY(!pairingWaits());
        // A late answer finds nothing open and changes nothing.
        QVERIFY(!m_hooks->approvals.front()->isOpen());
        server().routes().answerPairingRequest(false);
        QCOMPARE(favorites().size(), 1);
    }

    // Which choices carry over is the candidate's table (tst_pairing_candidate); here the route
    // finds the earlier record, and takes the asker's introduction without port or type.
    void rePairIntroducesTheAskerAnew()
    {
        store(storedRecord(peerIdentity().certificateHash, QStringLiteral("old pair")));
        QByteArray body = pairBody(peerIdentity().certificateHash);
        // Port 0 and no deviceType. The stored record gets the server's port and an unknown type,
        // not the earlier record's 4000 and windows.
        body.replace(R"("port":5123)", R"("port":0)");
        body.replace(R"("deviceType":"linux",)", "");
        const auto response = fetch(port(), "POST", "/qorvex/remote/pair", body, clientCertificate(peerIdentity()));
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(favorites().size(), 1);
        const FavoriteDevice &stored = favorites().front();
        // The user's edited alias carries over, while the pairId becomes the new request's.
        QCOMPARE(stored.editedAlias.value_or(QString()), QStringLiteral("My desk"));
        QCOMPARE(stored.pairId.value_or(QString()), QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(stored.alias, QStringLiteral("Peer <b>one</b>"));
        QCOMPARE(stored.deviceType, DeviceType::unknown);
        QCOMPARE(stored.port, std::int64_t(port())); // a port no request could reach: the server's
    }

    void editedCandidateIsStoredUnderTheRequestsIds()
    {
        // leaveOpen keeps the page open, so the candidate can be edited before it is approved.
        m_hooks->approval = ScriptedHooks::Approval::leaveOpen;
        TestHttpClient client;
        QVERIFY(client.connectTo(port(), clientCertificate(peerIdentity())));
        client.write(requestText("POST", "/qorvex/remote/pair", pairBody(peerIdentity().certificateHash)));
        QVERIFY(spinUntil([&] { return !m_hooks->approvals.empty(); }));
        const auto page = m_hooks->approvals.front();
        // The candidate's alias and id are both changed; the alias survives approval but the id is
        // replaced.
        FavoriteDevice edited = page->candidate();
        edited.editedAlias = QStringLiteral("Renamed");
        edited.id = QStringLiteral("not the request's");
        page->editCandidate(edited);
        bool approved = false;
        // Approving runs inside a coroutine so the test can go on to read the response; approved
        // is set when approve completes.
        auto approve = [](std::shared_ptr<PairingApproval> p, bool &out) -> QCoro::Task<> {
            out = (co_await p->approve()).approved();
        }(page, approved);
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QVERIFY(approved);
        QCOMPARE(favorites().front().editedAlias.value_or(QString()), QStringLiteral("Renamed"));
        QCOMPARE(fromJson<PairDto>(QString::fromUtf8(response->body)).pairId, favorites().front().id);
        // The id given through editCandidate was not stored; the record keeps the id the server
        // chose and sent back.
        QVERIFY(favorites().front().id != QStringLiteral("not the request's"));
    }

    // However the request ends without the user's answer: 403, the fields cleared, the page told
    // to close, nothing stored, and an Approve pressed afterwards stores nothing either.
    void unansweredRequestEndsDeclined_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("mounted");
        QTest::newRow("time runs out") << "time" << true;
        // With nothing mounted no page appears, and only the 400 ms timeout ends the request.
        QTest::newRow("nothing mounted: bounded") << "time" << false;
        QTest::newRow("asker disconnects") << "disconnect" << true;
        QTest::newRow("server stops") << "stop" << true;
        QTest::newRow("page left without a button") << "leave" << true;
    }

    void unansweredRequestEndsDeclined()
    {
        QFETCH(QString, ending);
        QFETCH(bool, mounted);
        m_hooks->mounted = mounted;
        // leavePage leaves the page as soon as it opens, while the other endings keep the page
        // open until they happen.
        m_hooks->approval = ending == QLatin1String("leave") ? ScriptedHooks::Approval::leavePage
                                                             : ScriptedHooks::Approval::leaveOpen;
        LogRecorder log;
        TestHttpClient client;
        QVERIFY(client.connectTo(port(), clientCertificate(peerIdentity())));
        client.write(requestText("POST", "/qorvex/remote/pair", pairBody(peerIdentity().certificateHash)));
        // A page left without a button answers at once; the others wait for the ending.
        if (ending != QLatin1String("leave"))
            QVERIFY(spinUntil([&] { return pairingWaits(); }));
        // With nothing mounted there is no page to wait for.
        QVERIFY(spinUntil([&] { return !mounted || !m_hooks->approvals.empty(); }));
        QCOMPARE(m_hooks->approvals.size(), std::size_t(mounted ? 1 : 0));
        if (ending == QLatin1String("disconnect"))
            client.socket.abort();
        else if (ending == QLatin1String("stop"))
            server().stopServer();
        // Only these two endings leave the connection able to read an answer, since a disconnect
        // or a stopped server ends it.
        if (ending == QLatin1String("time") || ending == QLatin1String("leave")) {
            const auto response = client.readResponse();
            QVERIFY(response);
            QCOMPARE(response->status, 403);
            QCOMPARE(response->body, kDeclined);
        }
        // Two lines are expected, the received line and then the declined line, which is logged
        // however the request ended.
        QVERIFY(spinUntil([&] { return log.messagesOf(QStringLiteral("Network")).size() == 2; }));
        QCOMPARE(log.messagesOf(QStringLiteral("Network")).last(),
                 QStringLiteral("[TCP] Declined pairing with Peer <b>one</b>, 127.0.0.1"));
        QVERIFY(!pairingWaits());
        if (mounted) {
            const auto page = m_hooks->approvals.front();
            QVERIFY(!page->isOpen());
            // A page that was left closed itself, so the request does not count as closing it;
            // every other ending closes the page once.
            QCOMPARE(m_hooks->approvalPagesClosedByRequest, ending == QLatin1String("leave") ? 0 : 1);
            // Starts as true, so that the wait below sees the late approve report false.
            bool approved = true;
            auto late = [](std::shared_ptr<PairingApproval> p, bool &out) -> QCoro::Task<> {
                out = (co_await p->approve()).approved();
            }(page, approved);
            QVERIFY(spinUntil([&] { return !approved; }));
        }
        // Nothing is stored, even after the late approve.
        QCOMPARE(favorites(), FavoriteDevices());
        // The slot is free again: the next request is served, not refused as busy.
        if (ending != QLatin1String("stop")) {
            // A decline gives a quick 403, which proves the request was served rather than refused
            // with 409 or 429.
            m_hooks->approval = ScriptedHooks::Approval::decline;
            m_hooks->mounted = true;
            const auto next = fetch(port(), "POST", "/qorvex/remote/pair", pairBody(peerIdentity().certificateHash), clientCertificate(peerIdentity()));
            QVERIFY(next);
            QCOMPARE(next->status, 403);
            QCOMPARE(next->body, kDeclined);
        }
    }
};

QTEST_GUILESS_MAIN(TestPairRoutes)
#include "tst_pair_routes.moc"
