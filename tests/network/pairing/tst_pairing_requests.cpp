// The asking side of pairing and capture against a scripted peer: what is sent, what is stored,
// and the snackbar and log line of every answer.

#include "network/capture/CaptureRequests.h"
#include "network/pairing/FavoriteActions.h"
#include "network/pairing/PairingRequests.h"
#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/PeerTestServer.h"
#include "support/ScriptedHooks.h"
#include "support/ServerFixture.h"
#include "support/TestIdentity.h"

#include "i18n/I18nProviders.h"
#include "i18n/Translations.h"

#include "core/records/Codecs.h"
#include "core/devices/FavoritesStore.h"
#include "core/records/Uuid.h"

#include <QTcpServer>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// The pair id the scripted peer hands back in its PairDto; stored favorites are compared against
// it, and pairedRecord uses it by default, so capture requests are expected to carry it as their
// pairId.
const QString kPeerPairId = QStringLiteral("fedcba9876543210fedcba9876543210");

} // namespace

// Drives sendPairRequest, sendCaptureRequest, captureDevice and the favorite actions against a
// PeerTestServer speaking with the peer identity, while ScriptedHooks records every sheet, dialog
// and snackbar; init and cleanup rebuild all of it for each test row, so no favorite or override
// carries over.
class TestPairingRequests : public QObject {
    Q_OBJECT
private:
    // The own side: a container holding the providers and the local server started in init with
    // alias "Desk".
    std::unique_ptr<ServerFixture> m_fixture;
    // Scripted UI hooks shared with the container through its override: they supply answers
    // (confirmAnswer, editAnswer, confirmDialogAnswer, mounted) and record what was shown.
    std::shared_ptr<ScriptedHooks> m_hooks;
    // The peer, listening with the peer identity on a free local port; each test replaces its
    // respond callback, and it records the requests and connections it received.
    std::unique_ptr<PeerTestServer> m_peerServer;
    // The peer as a discovered device on the peer server's port; its alias carries markup so the
    // tests can show that the alias goes into log lines and texts unchanged.
    Device m_device;

    Container &container() { return m_fixture->container; }
    // Read afresh on every call, so after an awaited request it reflects whatever actions were
    // dispatched.
    const FavoriteDevices &favorites() { return container().read(favoritesProvider).state(); }
    std::shared_ptr<const Translations> texts() { return currentTranslations(container()); }

    // The body a peer sends when it accepts pairing: its RegisterDto, with the peer fingerprint
    // and m_device's port, plus the given pair id; the "200 no pairId" row edits its "pairId" key
    // to make an invalid answer.
    QByteArray pairAnswer(const QString &pairId) const
    {
        const RegisterDto info{QStringLiteral("Peer"), QStringLiteral("Linux"), DeviceType::linux, peerIdentity().certificateHash,
                               m_device.port, QStringLiteral("K10"), 1};
        return toJson(PairDto{info, pairId}).toUtf8();
    }

    void store(const FavoriteDevice &record)
    {
        // Dispatches and waits, so the record is in the store before the request under test
        // starts.
        await(container().read(favoritesProvider).dispatch(AddFavoriteDeviceAction(record)));
    }

    // A favorite that matches m_device by fingerprint, ip and port, with a fresh time-based id on
    // each call, so two calls give records that differ in id; passing std::nullopt gives a record
    // of an unpaired device, and the marked-up editedAlias is what displayName-based texts are
    // checked against.
    FavoriteDevice pairedRecord(std::optional<QString> pairId = kPeerPairId) const
    {
        FavoriteDevice record;
        record.id = newTimeBasedId();
        record.fingerprint = peerIdentity().certificateHash;
        record.ip = m_device.ip;
        record.port = m_device.port;
        record.alias = QStringLiteral("Peer");
        record.deviceType = DeviceType::linux;
        record.pairId = std::move(pairId);
        record.editedAlias = QStringLiteral("Desk <i>two</i>");
        return record;
    }

private slots:
    // Each test gets a new fixture; the shortened timings keep the waits small: the 200 ms re-pair
    // delay is outlasted by captureAnswers' 300 ms wait, and the 500 ms client timeout ends the
    // "silent" row.
    void init()
    {
        m_fixture = std::make_unique<ServerFixture>(ownIdentity());
        // Copies the current timings so that only the two fields below differ from the defaults.
        auto timings = std::make_shared<Timings>(container().read(timingsProvider));
        timings->repairAfterUnpairedDelay = std::chrono::milliseconds(200);
        timings->longClientTimeout = std::chrono::milliseconds(500);
        container().overrideWith(timingsProvider, timings);
        m_hooks = std::make_shared<ScriptedHooks>();
        container().overrideWith<NetworkUiHooks>(networkUiHooksProvider, m_hooks);
        // Port 0 lets the system pick a free port; the PairDto sent to the peer is checked to
        // carry this port and the alias "Desk".
        m_fixture->server().startServer(QStringLiteral("Desk"), 0);
        m_peerServer = std::make_unique<PeerTestServer>(peerIdentity());
        const quint16 port = m_peerServer->listen();
        // listen returns 0 on failure, and m_device would then point at no server.
        QVERIFY(port);
        m_device = Device{QStringLiteral("127.0.0.1"), port, peerIdentity().certificateHash, QStringLiteral("Peer <b>one</b>"),
                          QStringLiteral("Linux"), DeviceType::linux, 1};
    }

    void cleanup()
    {
        // The peer server goes first, then the fixture whose container also holds the hooks, then
        // the test's own reference to them.
        m_peerServer.reset();
        m_fixture.reset();
        m_hooks.reset();
    }

    // One row per way the peer can answer: "peer" picks the respond branch or how the server is
    // replaced, "stored" says whether a favorite must result, and "error" picks the kind of the
    // last snackbar; a logLine ending in ": " is checked only as a prefix, because the text after
    // it comes from the failed connection.
    void pairAnswers_data()
    {
        QTest::addColumn<QString>("peer"); // how the peer answers
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("snackbar"); // the last one; "" = only "request sent"
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("logLine"); // the last network-log line

        QTest::newRow("200 with a PairDto") << "200" << true << "pairedWith" << false
                                            << "[TCP] Pairing response from Peer <b>one</b>: 200";
        // A 200 without a pairId still counts as a response in the log, but nothing is stored and
        // the snackbar is an error.
        QTest::newRow("200 without pairId") << "200 no pairId" << false << "invalidResponse" << true
                                            << "[TCP] Pairing response from Peer <b>one</b>: 200";
        QTest::newRow("200 not JSON") << "200 text" << false << "invalidResponse" << true
                                      << "[TCP] Pairing response from Peer <b>one</b>: 200";
        // 204 is logged as a response, not as an error, and its snackbar names the status code.
        QTest::newRow("204") << "204" << false << "failedWithError 204" << true
                             << "[TCP] Pairing response from Peer <b>one</b>: 204";
        QTest::newRow("403 declined") << "403" << false << "pairingDeclined" << true
                                      << "[TCP] Error while pairing with Peer <b>one</b>: [403] Pairing request declined";
        QTest::newRow("409 busy") << "409" << false << "busy" << true
                                  << "[TCP] Error while pairing with Peer <b>one</b>: [409] Blocked by another session";
        // 429 is logged like an error, yet its snackbar is of the info kind ("error" is false) and
        // says the request waits for approval.
        QTest::newRow("429 waiting") << "429" << false << "waitingForApproval" << false
                                     << "[TCP] Error while pairing with Peer <b>one</b>: [429] Blocked by another session";
        // For any other status the snackbar is the device name followed by ": [500] Broken"; the
        // "name: " key is matched by prefix further down.
        QTest::newRow("500 other status") << "500" << false << "name: [500] Broken" << true
                                          << "[TCP] Error while pairing with Peer <b>one</b>: [500] Broken";
        // The closed server refuses the connection, which shows the offline snackbar.
        QTest::newRow("peer switched off") << "off" << false << "offline" << true
                                           << "[TCP] Error while pairing with Peer <b>one</b>: ";
        // A server with another certificate on the same port gets the same offline snackbar as a
        // switched-off peer.
        QTest::newRow("another certificate") << "stranger" << false << "offline" << true
                                             << "[TCP] Error while pairing with Peer <b>one</b>: ";
        // A plain TCP listener accepts but never speaks TLS, so the request runs into the 500 ms
        // client timeout; the snackbar must hold the name, ": " and some text after it.
        QTest::newRow("no TLS: connect time-out") << "silent" << false << "name: " << true
                                                  << "[TCP] Error while pairing with Peer <b>one</b>: ";
    }

    void pairAnswers()
    {
        QFETCH(QString, peer);
        QFETCH(bool, stored);
        QFETCH(QString, snackbar);
        QFETCH(bool, error);
        QFETCH(QString, logLine);

        // Declared here so it keeps listening until the row has finished.
        QTcpServer silent;
        const QByteArray answer = pairAnswer(kPeerPairId);
        // Any request that is not to the pair path gets a 200 RegisterDto of the peer, so across
        // rows only the pair answer varies.
        m_peerServer->respond = [&](const SeenRequest &request) -> QByteArray {
            if (!request.target.startsWith("/qorvex/remote/pair"))
                return httpAnswer(200, toJson(RegisterDto{QStringLiteral("Peer"), std::nullopt, DeviceType::linux,
                                                          peerIdentity().certificateHash, m_device.port, QStringLiteral("K10"),
                                                          std::nullopt})
                                           .toUtf8());
            if (peer == QLatin1String("200"))
                return httpAnswer(200, answer);
            if (peer == QLatin1String("200 no pairId"))
                return httpAnswer(200, QByteArray(answer).replace("\"pairId\"", "\"other\""));
            if (peer == QLatin1String("200 text"))
                return httpAnswer(200, "OK", {}, "text/plain");
            if (peer == QLatin1String("500"))
                return httpAnswer(500, R"({"message":"Broken"})");
            if (peer == QLatin1String("204"))
                return httpAnswer(204);
            // The rows left are 403, 409 and 429: the status comes from the row's text, and only
            // 403 gets the declined message.
            return httpAnswer(peer.toInt(), peer == QLatin1String("403")
                                                ? QByteArray(R"({"message":"Pairing request declined"})")
                                                : QByteArray(R"({"message":"Blocked by another session"})"));
        };
        if (peer == QLatin1String("off")) {
            m_peerServer->close();
        } else if (peer == QLatin1String("stranger")) {
            // The assignment destroys the old server before listen is called, so the port is free
            // for the stranger identity.
            m_peerServer = std::make_unique<PeerTestServer>(strangerIdentity());
            QVERIFY(m_peerServer->listen(static_cast<quint16>(m_device.port)));
        } else if (peer == QLatin1String("silent")) {
            m_peerServer->close();
            // The peer server is closed first so this listener can take its port.
            QVERIFY(silent.listen(QHostAddress::LocalHost, static_cast<quint16>(m_device.port)));
        }

        // Started after the setup, so only the request's own lines are recorded: exactly two on
        // the Network channel.
        LogRecorder log;
        await(sendPairRequest(container(), m_device));
        const QString name = m_device.alias;
        // Exactly one confirm sheet, titled with the discovered alias; since rows without a
        // confirmAnswer go on to send, the default answer lets the request proceed.
        QCOMPARE(m_hooks->confirmSheets, QStringList{texts()->pairWithDevice().title(name)});

        // Only rows whose listed status came from the peer are checked for the body that was sent.
        if (peer == QLatin1String("200") || peer.startsWith(QLatin1String("4")) || peer.startsWith(QLatin1String("5"))) {
            const auto sent = m_peerServer->requestsTo("/qorvex/remote/pair");
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.front().clientFingerprint, ownIdentity().certificateHash);
            const PairDto dto = fromJson<PairDto>(QString::fromUtf8(sent.front().body));
            // The id we send is freshly made; when stored, the favorite's id is this sent id while
            // its pairId is the peer's, so the record carries both.
            QVERIFY(isWellFormedId(dto.pairId));
            QCOMPARE(dto.info.alias, QStringLiteral("Desk"));
            QCOMPARE(dto.info.port.value_or(0), m_fixture->server().state()->port);
            QCOMPARE(dto.info.fingerprint, ownIdentity().certificateHash);
            QCOMPARE(dto.info.version, QStringLiteral("K10"));
            QCOMPARE(dto.info.deviceType, std::optional<DeviceType>(DeviceType::linux));
            if (stored) {
                QCOMPARE(favorites().size(), 1);
                QCOMPARE(favorites().front().id, dto.pairId);
                QCOMPARE(favorites().front().pairId.value_or(QString()), kPeerPairId);
            }
        }
        // In every row that does not store, the favorites stay empty.
        if (!stored)
            QCOMPARE(favorites(), FavoriteDevices());

        const QStringList lines = log.messagesOf(QStringLiteral("Network"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.front(), QStringLiteral("[TCP] Sending /PAIR to Peer <b>one</b>, 127.0.0.1"));
        QVERIFY2(lines.back().startsWith(logLine), qPrintable(lines.back()));
        if (!logLine.endsWith(QLatin1String(": ")))
            QCOMPARE(lines.back(), logLine);

        // The first snackbar always says the request was sent, and exactly one outcome snackbar
        // follows it.
        QVERIFY(!m_hooks->snackbars.empty());
        QCOMPARE(m_hooks->snackbars.front(), (ShownSnackbar{SnackbarKind::info, texts()->messages().pairingRequestSent(name)}));
        QCOMPARE(m_hooks->snackbars.size(), std::size_t(2));
        const ShownSnackbar last = m_hooks->snackbars.back();
        QCOMPARE(last.kind, error ? SnackbarKind::error : SnackbarKind::info);
        const auto &errors = texts()->errors();
        if (snackbar == QLatin1String("pairedWith"))
            QCOMPARE(last.text, texts()->messages().pairedWith(name));
        else if (snackbar == QLatin1String("invalidResponse"))
            QCOMPARE(last.text, errors.pairingFailedInvalidResponse(name));
        else if (snackbar == QLatin1String("failedWithError 204"))
            QCOMPARE(last.text, errors.pairingFailedWithError(name, 204));
        else if (snackbar == QLatin1String("pairingDeclined"))
            QCOMPARE(last.text, errors.pairingDeclined(name));
        else if (snackbar == QLatin1String("busy"))
            QCOMPARE(last.text, errors.busy(name));
        else if (snackbar == QLatin1String("waitingForApproval"))
            QCOMPARE(last.text, texts()->messages().waitingForApproval(name));
        else if (snackbar == QLatin1String("offline"))
            QCOMPARE(last.text, errors.offline(name));
        else if (snackbar.startsWith(QLatin1String("name: ")))
            QVERIFY2(last.text.startsWith(name + snackbar.mid(4)) && last.text.size() > name.size() + 2,
                     qPrintable(last.text));
        else
            QFAIL("unknown row");
    }

    // false is an explicit no and std::nullopt a sheet closed without an answer; both must stop
    // the request.
    void declinedConfirmationSendsNothing_data()
    {
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("declined") << false;
        QTest::newRow("dismissed") << true;
    }

    void declinedConfirmationSendsNothing()
    {
        QFETCH(bool, dismissed);
        m_hooks->confirmAnswer = dismissed ? std::nullopt : std::optional<bool>(false);
        LogRecorder log;
        await(sendPairRequest(container(), m_device));
        QCOMPARE(m_hooks->confirmSheets.size(), 1);
        // Gives a late connection time to show up before the connection count is checked.
        QTest::qWait(50);
        QCOMPARE(m_peerServer->connections, 0);
        QCOMPARE(log.messagesOf(QStringLiteral("Network")), QStringList());
        QVERIFY(m_hooks->snackbars.empty());
    }

    // With confirmFirst off no sheet is asked for; with the page unmounted none is shown even
    // though confirmFirst is on.
    void withoutMountedRootNothingIsAskedOrShown_data()
    {
        QTest::addColumn<bool>("confirmFirst");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<int>("sheets");
        QTest::newRow("confirmFirst off") << false << true << 0;
        QTest::newRow("not mounted") << true << false << 0;
    }

    void withoutMountedRootNothingIsAskedOrShown()
    {
        QFETCH(bool, confirmFirst);
        QFETCH(bool, mounted);
        QFETCH(int, sheets);
        m_hooks->mounted = mounted;
        m_peerServer->respond = [&](const SeenRequest &) { return httpAnswer(200, pairAnswer(kPeerPairId)); };
        // In both rows the request is still sent and the favorite stored; snackbars appear only
        // when mounted, two of them.
        await(sendPairRequest(container(), m_device, confirmFirst));
        QCOMPARE(m_hooks->confirmSheets.size(), sheets);
        QCOMPARE(m_peerServer->requestsTo("/qorvex/remote/pair").size(), 1);
        QCOMPARE(favorites().size(), 1);
        QCOMPARE(m_hooks->snackbars.size(), std::size_t(mounted ? 2 : 0));
    }

    // Which choices carry over is the candidate's table (tst_pairing_candidate); here the request
    // finds the earlier record, keeps the alias stored for it and stores the peer's pair id.
    void rePairKeepsTheStoredNameAndTakesThePeersPairId()
    {
        const FavoriteDevice before = pairedRecord(QStringLiteral("old"));
        store(before);
        // Every request is answered with an accepted pairing.
        m_peerServer->respond = [&](const SeenRequest &) { return httpAnswer(200, pairAnswer(kPeerPairId)); };
        await(sendPairRequest(container(), m_device, false));
        QCOMPARE(favorites().size(), 1);
        const FavoriteDevice &after = favorites().front();
        QCOMPARE(after.pairId.value_or(QString()), kPeerPairId);
        QCOMPARE(after.editedAlias, before.editedAlias);
        QCOMPARE(after.alias, before.alias);
        // The outcome names the record's stored edited alias, not the discovered alias of
        // m_device.
        QCOMPARE(m_hooks->snackbars.back().text, texts()->messages().pairedWith(QStringLiteral("Desk <i>two</i>")));
    }

    // With the local server stopped, the PairDto still goes out, with alias "-" and port -1.
    void pairInfoWhileServerStopped()
    {
        m_fixture->server().stopServer();
        await(sendPairRequest(container(), m_device, false));
        const auto sent = m_peerServer->requestsTo("/qorvex/remote/pair");
        QCOMPARE(sent.size(), 1);
        const PairDto dto = fromJson<PairDto>(QString::fromUtf8(sent.front().body));
        QCOMPARE(dto.info.alias, QStringLiteral("-"));
        QCOMPARE(dto.info.port.value_or(0), std::int64_t(-1));
    }

    // "snackbar" is a key for a translated text, the literal text itself (the 500 row), or "" when
    // none is shown.
    void captureAnswers_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("snackbar"); // "" = none
        QTest::addColumn<QString>("logLine");

        QTest::newRow("200 accepted") << "200" << "" << "[TCP] Capture response from Peer <b>one</b>: 200";
        QTest::newRow("401 unpaired") << "401" << "unpaired" << "[TCP] Error /CAPTURE Peer <b>one</b>: [401] Unpaired devices";
        QTest::newRow("403 no permission") << "403" << "noCapturePermission"
                                           << "[TCP] Error /CAPTURE Peer <b>one</b>: [403] No permission to capture";
        QTest::newRow("409 busy") << "409" << "blockedByAnotherSession"
                                  << "[TCP] Error /CAPTURE Peer <b>one</b>: [409] Blocked by another session";
        QTest::newRow("500 other status") << "500" << "[500] Broken" << "[TCP] Error /CAPTURE Peer <b>one</b>: [500] Broken";
        QTest::newRow("peer switched off") << "off" << "offline" << "[TCP] Error /CAPTURE Peer <b>one</b>: ";
    }

    void captureAnswers()
    {
        QFETCH(QString, peer);
        QFETCH(QString, snackbar);
        QFETCH(QString, logLine);
        const FavoriteDevice record = pairedRecord();
        store(record);
        const QHash<QString, QByteArray> messages{{QStringLiteral("401"), "Unpaired devices"},
                                                  {QStringLiteral("403"), "No permission to capture"},
                                                  {QStringLiteral("409"), "Blocked by another session"},
                                                  {QStringLiteral("500"), "Broken"}};
        // 200 answers OK; other statuses take their message from the table; for "off" the server
        // is closed and never answers.
        m_peerServer->respond = [&](const SeenRequest &) -> QByteArray {
            if (peer == QLatin1String("200"))
                return httpAnswer(200, R"({"message":"OK"})");
            return httpAnswer(peer.toInt(), R"({"message":")" + messages.value(peer) + R"("})");
        };
        if (peer == QLatin1String("off"))
            m_peerServer->close();
        // A re-pair after 401 shows its sheet, which is then declined, so no pair request follows.
        m_hooks->confirmAnswer = false;

        LogRecorder log;
        // The sent CaptureDto is checked below to carry captureMode 1 and monitor 2, and the log
        // names mode 1 as WINDOW.
        await(sendCaptureRequest(container(), 1, record, 2, m_device));
        const QStringList lines = log.messagesOf(QStringLiteral("Network"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.front(), QStringLiteral("[TCP] Sending /CAPTURE:WINDOW to Peer <b>one</b>, 127.0.0.1"));
        QVERIFY2(lines.back().startsWith(logLine), qPrintable(lines.back()));
        if (!logLine.endsWith(QLatin1String(": ")))
            QCOMPARE(lines.back(), logLine);
        if (peer != QLatin1String("off")) {
            const auto sent = m_peerServer->requestsTo("/qorvex/remote/capture");
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.front().clientFingerprint, ownIdentity().certificateHash);
            const CaptureDto dto = fromJson<CaptureDto>(QString::fromUtf8(sent.front().body));
            // The pairId comes from the stored record.
            QCOMPARE(dto.pairId, kPeerPairId);
            QVERIFY(isWellFormedId(dto.captureId));
            QCOMPARE(dto.captureMode, std::int64_t(1));
            QCOMPARE(dto.monitor.value_or(-1), std::int64_t(2));
            QCOMPARE(dto.includeCursor, std::optional<bool>(true));
        }

        // Error snackbars use the record's display name (its edited alias), while the re-pair
        // sheet uses the discovered alias.
        const QString name = record.displayName();
        const auto &errors = texts()->errors();
        std::vector<ShownSnackbar> expected;
        if (snackbar == QLatin1String("unpaired"))
            expected.push_back({SnackbarKind::error, errors.unpaired(name)});
        else if (snackbar == QLatin1String("noCapturePermission"))
            expected.push_back({SnackbarKind::error, errors.noCapturePermission(name)});
        else if (snackbar == QLatin1String("blockedByAnotherSession"))
            expected.push_back({SnackbarKind::error, errors.blockedByAnotherSession(name)});
        else if (snackbar == QLatin1String("offline"))
            expected.push_back({SnackbarKind::error, errors.offline(name)});
        else if (!snackbar.isEmpty())
            expected.push_back({SnackbarKind::error, snackbar});
        // A 200 answer expects no snackbar at all.
        QVERIFY(m_hooks->snackbars == expected);
        // Capture leaves the stored favorites unchanged whatever the answer.
        QCOMPARE(favorites(), FavoriteDevices{record});

        // Only an "unpaired" answer asks again, once the injected delay has passed.
        QVERIFY(m_hooks->confirmSheets.isEmpty());
        if (peer == QLatin1String("401"))
            QTRY_COMPARE(m_hooks->confirmSheets, QStringList{texts()->pairWithDevice().title(m_device.alias)});
        else
            QTest::qWait(300);
        QCOMPARE(m_hooks->confirmSheets.size(), peer == QLatin1String("401") ? 1 : 0);
    }

    // Unmounted, the 401 shows no snackbar and no sheet, yet after the delay the pair request is
    // sent anyway and the new pair id gets stored.
    void unpairedAnswerPairsAgainEvenUnmounted()
    {
        store(pairedRecord());
        m_hooks->mounted = false;
        m_peerServer->respond = [&](const SeenRequest &request) -> QByteArray {
            if (request.target.startsWith("/qorvex/remote/capture"))
                return httpAnswer(401, R"({"message":"Unpaired devices"})");
            return httpAnswer(200, pairAnswer(QStringLiteral("00000000000000000000000000000001")));
        };
        await(sendCaptureRequest(container(), 0, pairedRecord(), std::nullopt, m_device));
        QVERIFY(m_hooks->snackbars.empty());
        // Right after the capture nothing has been re-paired yet; the re-pair waits for the delay.
        QCOMPARE(m_peerServer->requestsTo("/qorvex/remote/pair").size(), 0);
        QTRY_COMPARE(m_peerServer->requestsTo("/qorvex/remote/pair").size(), 1);
        QTRY_COMPARE(favorites().front().pairId.value_or(QString()), QStringLiteral("00000000000000000000000000000001"));
    }

    // Without a stored pair id there is nothing to capture with, so captureDevice offers pairing
    // instead.
    void captureOfAnUnpairedDeviceOnlyPairs_data()
    {
        QTest::addColumn<bool>("hasRecord");
        QTest::newRow("no record") << false;
        QTest::newRow("record without pairId") << true;
    }

    void captureOfAnUnpairedDeviceOnlyPairs()
    {
        QFETCH(bool, hasRecord);
        if (hasRecord)
            store(pairedRecord(std::nullopt));
        m_hooks->confirmAnswer = false;
        await(captureDevice(container(), m_device, 1));
        QCOMPARE(m_hooks->confirmSheets, QStringList{texts()->pairWithDevice().title(m_device.alias)});
        // The sheet is declined, so the peer sees no connection at all.
        QCOMPARE(m_peerServer->connections, 0);
    }

    // "before" -1 leaves the record's monitor unset; "chosen" is the monitor passed to
    // captureDevice.
    void captureDeviceRemembersTheMonitor_data()
    {
        QTest::addColumn<qint64>("before"); // -1: none
        QTest::addColumn<qint64>("chosen");
        QTest::newRow("changed") << qint64(1) << qint64(2);
        QTest::newRow("first choice") << qint64(-1) << qint64(0);
        QTest::newRow("unchanged") << qint64(2) << qint64(2);
    }

    void captureDeviceRemembersTheMonitor()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, chosen);
        FavoriteDevice record = pairedRecord();
        if (before >= 0)
            record.monitor = before;
        store(record);
        // The capture mode in the DTO is taken from the settings.
        container().read(settingsProvider).setCaptureMode(1);
        await(captureDevice(container(), m_device, chosen));
        QCOMPARE(m_peerServer->requestsTo("/qorvex/remote/capture").size(), 1);
        QCOMPARE(fromJson<CaptureDto>(QString::fromUtf8(m_peerServer->requestsTo("/qorvex/remote/capture").front().body)).captureMode,
                 std::int64_t(1));
        // In every row, "unchanged" included, the record ends up holding the chosen monitor and is
        // otherwise as stored.
        record.monitor = chosen;
        QCOMPARE(favorites(), FavoriteDevices{record});
    }

    // Both records share the alias "Peer" but the second is renamed "Other", so firstAlias shows
    // the order; reorder 0→1 puts "Other" first, and 0→2 is out of range and changes nothing.
    void favoriteActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QString>("firstAlias");
        QTest::newRow("edit: the dialog's name reaches the record") << "edit" << 2 << "Peer";
        QTest::newRow("edit dismissed") << "edit none" << 2 << "Peer";
        QTest::newRow("remove confirmed") << "remove" << 1 << "Other";
        QTest::newRow("remove declined") << "remove no" << 2 << "Peer";
        QTest::newRow("remove dismissed") << "remove none" << 2 << "Peer";
        // The removal is confirmed, but with the page gone nothing is removed.
        QTest::newRow("remove confirmed, page gone") << "remove unmounted" << 2 << "Peer";
        QTest::newRow("reorder") << "reorder" << 2 << "Other";
        QTest::newRow("reorder out of range: nothing") << "reorder bad" << 2 << "Peer";
    }

    void favoriteActions()
    {
        QFETCH(QString, action);
        QFETCH(int, remaining);
        QFETCH(QString, firstAlias);
        const FavoriteDevice record = pairedRecord();
        FavoriteDevice other = pairedRecord();
        other.fingerprint = strangerIdentity().certificateHash;
        other.alias = QStringLiteral("Other");
        store(record);
        store(other);
        FavoriteDevice edited = record;
        edited.editedAlias = QStringLiteral("Edited");
        // Only the dialog's own fields count: the rest of its copy is not written back.
        edited.alias = QStringLiteral("Stale");
        edited.ip = QStringLiteral("10.9.9.9");
        // Only "edit" returns an edited record; "edit none" is a dismissed dialog.
        m_hooks->editAnswer = action == QLatin1String("edit") ? std::optional(edited) : std::nullopt;
        // "remove no" declines, "remove none" dismisses, and every other row confirms.
        m_hooks->confirmDialogAnswer = action == QLatin1String("remove no")     ? std::optional(false)
                                       : action == QLatin1String("remove none") ? std::nullopt
                                                                                : std::optional(true);
        m_hooks->mounted = action != QLatin1String("remove unmounted");
        if (action.startsWith(QLatin1String("edit")))
            await(editFavorite(container(), record));
        else if (action.startsWith(QLatin1String("remove")))
            await(removeFavorite(container(), record));
        else
            await(reorderFavorites(container(), 0, action == QLatin1String("reorder") ? 1 : 2));
        if (action.startsWith(QLatin1String("remove"))) {
            // Every remove row, the unmounted one too, shows the delete dialog exactly once,
            // titled with the display name.
            QCOMPARE(m_hooks->confirmDialogs, QStringList{texts()->confirm().deleteDevice(record.displayName())});
            QCOMPARE(m_hooks->confirmMessages, QStringList{texts()->confirm().cannotBeUndone()});
        }
        QCOMPARE(favorites().size(), remaining);
        QCOMPARE(favorites().front().alias, firstAlias);
        if (action == QLatin1String("edit")) {
            QCOMPARE(favorites().front().editedAlias, std::optional<QString>(QStringLiteral("Edited")));
            QCOMPARE(favorites().front().ip, record.ip);
        }
    }

    // The edit dialog's three fields go onto the record as it is when the dialog closes: what
    // changed meanwhile (a new address, a stored monitor, a re-pairing) stays; a removed device
    // stays removed.
    void applyDeviceEditTouchesOnlyItsFields_data()
    {
        // What changed in the stored record between opening the edit dialog and closing it.
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("a scan moved the device") << "ip";
        QTest::newRow("a capture stored its monitor") << "monitor";
        QTest::newRow("a new pairing replaced its ids") << "repair";
        QTest::newRow("removed") << "removed";
    }

    void applyDeviceEditTouchesOnlyItsFields()
    {
        QFETCH(QString, meanwhile);
        const FavoriteDevice opened = pairedRecord();
        FavoriteDevice current = opened;
        if (meanwhile == QLatin1String("ip"))
            current.ip = QStringLiteral("10.0.0.99");
        else if (meanwhile == QLatin1String("monitor"))
            current.monitor = 1;
        else if (meanwhile == QLatin1String("repair"))
            current.pairId = QStringLiteral("ffffffffffffffffffffffffffffffff");
        FavoriteDevice edited = opened;
        edited.editedAlias = QStringLiteral("Office");
        edited.allowCapture = false;
        edited.hideDevice = true;
        FavoriteDevice other = pairedRecord();
        other.fingerprint = strangerIdentity().certificateHash;
        // "other" comes first, so finding the edited device takes more than taking the list's
        // front.
        const FavoriteDevices list = meanwhile == QLatin1String("removed") ? FavoriteDevices{other}
                                                                           : FavoriteDevices{other, current};

        // Works on the list alone and returns the updated record, or std::nullopt when the device
        // is no longer in the list.
        const std::optional<FavoriteDevice> next = applyDeviceEdit(list, edited);

        if (meanwhile == QLatin1String("removed")) {
            QCOMPARE(next, std::nullopt);
            return;
        }
        // The record as it is now, with only the dialog's three fields replaced.
        FavoriteDevice expected = current;
        expected.editedAlias = QStringLiteral("Office");
        expected.allowCapture = false;
        expected.hideDevice = true;
        QCOMPARE(next, std::optional(expected));
    }

    void setFavoriteMonitorStoresACopy()
    {
        const FavoriteDevice record = pairedRecord();
        store(record);
        // Stores the record with monitor 3 and nothing else changed.
        await(setFavoriteMonitor(container(), record, 3));
        FavoriteDevice expected = record;
        expected.monitor = 3;
        QCOMPARE(favorites(), FavoriteDevices{expected});
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestPairingRequests)
#include "tst_pairing_requests.moc"
