#include "support/LogRecorder.h"
#include "support/PeerTestServer.h"
#include "support/TestHttpClient.h"
#include "support/TransferFixture.h"

#include "network/capture/RemoteCapture.h"
#include "network/transfers/SendSessions.h"

#include "core/records/Codecs.h"
#include "core/gallery/GalleryFiles.h"

#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

const QString kCaptureId = QStringLiteral("c0ffeec0ffeec0ffeec0ffeec0ffee00");

// The asker's side of a push: every offered file accepted, each upload answered with uploadStatus.
QByteArray acceptEveryFile(const SeenRequest &request, int uploadStatus)
{
    if (!request.target.startsWith("/qorvex/remote/pre-upload"))
        return httpAnswer(uploadStatus, "{}");
    return acceptOffer(request);
}

} // namespace

class TestCaptureRoutes : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TransferNode> m_node;
    std::unique_ptr<PeerTestServer> m_asker;
    std::unique_ptr<LogRecorder> m_log;
    QString m_recordId;
    const QString m_askerPairId = QStringLiteral("a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5");
    quint16 m_port = 0;

    TransferNode &node() { return *m_node; }
    QByteArray captureBody(const QString &extra = {}, const QString &captureId = kCaptureId) const
    {
        return QStringLiteral(R"({"pairId":"%1","captureId":"%2","captureMode":0%3})")
            .arg(m_recordId, captureId, extra)
            .toUtf8();
    }
    std::optional<RawResponse> capture(const QByteArray &body)
    {
        return fetch(m_port, "POST", "/qorvex/remote/capture", body, clientCertificate(peerIdentity()));
    }

private slots:
    void init()
    {
        m_log = std::make_unique<LogRecorder>();
        m_asker = std::make_unique<PeerTestServer>(peerIdentity());
        const quint16 askerPort = m_asker->listen();
        QVERIFY(askerPort);
        m_node = std::make_unique<TransferNode>(ownIdentity());
        m_recordId = node().pair(peerIdentity(), QStringLiteral("Asker"), askerPort, true, m_askerPairId);
        m_port = node().start();
    }

    void cleanup()
    {
        // Jobs still pushing end on the closed connections before their container goes.
        m_asker->close();
        QTest::qWait(200);
        m_node.reset();
        m_asker.reset();
        m_log.reset();
    }

    void captureChecksInOrder_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("receive session, unreadable body") << "session" << "peer" << QByteArray("\xff{") << 409
                                                          << QByteArray(R"({"message":"Blocked by another session"})");
        QTest::newRow("malformed") << "" << "peer" << QByteArray("{\"pairId\":1}") << 400
                                   << QByteArray(R"({"message":"Request body malformed"})");
        QTest::newRow("capture id not an id") << "" << "peer" << QByteArray("BADID") << 400
                                              << QByteArray(R"({"message":"Request body malformed"})");
        QTest::newRow("unknown pair id") << "" << "peer" << QByteArray(R"({"pairId":"x","captureId":"c0ffeec0ffeec0ffeec0ffeec0ffee00","captureMode":0})")
                                         << 401 << QByteArray(R"({"message":"Unpaired devices"})");
        QTest::newRow("record not paired") << "unpaired" << "peer" << QByteArray("OK") << 401
                                           << QByteArray(R"({"message":"Unpaired devices"})");
        QTest::newRow("stranger") << "" << "stranger" << QByteArray("OK") << 403
                                  << QByteArray(R"({"message":"Client certificate does not match"})");
        QTest::newRow("capture not allowed") << "denied" << "peer" << QByteArray("OK") << 403
                                             << QByteArray(R"({"message":"No permission to capture"})");
        QTest::newRow("allowed") << "" << "peer" << QByteArray("OK") << 200 << QByteArray(R"({"message":"OK"})");
    }

    void captureChecksInOrder()
    {
        QFETCH(QString, setup);
        QFETCH(QString, certificate);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        if (setup == QLatin1String("session"))
            node().server().access().update([](ServerState s) {
                s.session = ReceiveSessionState{};
                return s;
            });
        if (setup == QLatin1String("unpaired"))
            m_recordId = node().pair(peerIdentity(), QStringLiteral("Asker"), 1, true, std::nullopt);
        if (setup == QLatin1String("denied"))
            m_recordId = node().pair(peerIdentity(), QStringLiteral("Asker"), 1, false);
        if (body == "OK")
            body = captureBody();
        else if (body == "BADID")
            body = captureBody({}, QStringLiteral("../x"));
        const auto response = fetch(m_port, "POST", "/qorvex/remote/capture", body,
                                    certificateOf(certificate));
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, answer);
        QTest::qWait(100);
        QCOMPARE(node().captures.size(), status == 200 ? 1 : 0);
        QVERIFY(m_log->messagesOf(QStringLiteral("Network"))
                    .contains(QStringLiteral("[TCP] Received /CAPTURE from 127.0.0.1")));
        QCOMPARE(m_log->messagesOf(QStringLiteral("Network"))
                     .contains(QStringLiteral("[TCP] Allowed capture from Asker, 127.0.0.1")),
                 status == 200);
    }

    void grabArguments_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("settingCursor");
        QTest::addColumn<int>("modeOrMonitor");
        QTest::addColumn<bool>("includeCursor");
        QTest::newRow("defaults") << "" << true << 0 << true;
        QTest::newRow("setting off") << "" << false << 0 << false;
        QTest::newRow("request beats setting") << ",\"includeCursor\":true" << false << 0 << true;
        QTest::newRow("monitor 1") << ",\"monitor\":1" << true << 1 << true;
        QTest::newRow("negative monitor is monitor 0") << ",\"monitor\":-1" << true << 0 << true;
        QTest::newRow("monitor beyond int names none") << ",\"monitor\":4294967296" << true
                                                       << std::numeric_limits<int>::max() << true;
        QTest::newRow("window mode whatever the monitor") << ",\"monitor\":2,\"captureMode\":1" << true << -1 << true;
    }

    void grabArguments()
    {
        QFETCH(QString, extra);
        QFETCH(bool, settingCursor);
        QFETCH(int, modeOrMonitor);
        QFETCH(bool, includeCursor);
        node().container.read(settingsProvider).setIncludeCursor(settingCursor);
        QByteArray body = captureBody(extra);
        if (extra.contains(QStringLiteral("captureMode")))
            body.replace("\"captureMode\":0,", "");
        QCOMPARE(capture(body)->status, 200);
        QVERIFY(spinUntil([&] { return node().captures.size() == 1; }));
        QCOMPARE(node().captures[0].modeOrMonitor, modeOrMonitor);
        QCOMPARE(node().captures[0].includeCursor, includeCursor);
        QVERIFY(node().captures[0].path.startsWith(node().galleryPath + QLatin1Char('/')));
        QVERIFY(spinUntil([&] { return !m_asker->requestsTo("/qorvex/remote/pre-upload").isEmpty(); }));
    }

    void capturedImageIsPushedToTheAsker_data()
    {
        QTest::addColumn<bool>("saveRemote");
        QTest::addColumn<int>("uploadStatus");
        QTest::newRow("kept, pushed") << true << 200;
        QTest::newRow("not kept, pushed") << false << 200;
        QTest::newRow("not kept, push failed") << false << 500;
    }

    void capturedImageIsPushedToTheAsker()
    {
        QFETCH(bool, saveRemote);
        QFETCH(int, uploadStatus);
        node().container.read(settingsProvider).setSaveRemoteCaptures(saveRemote);
        m_asker->respond = [uploadStatus](const SeenRequest &request) {
            return acceptEveryFile(request, uploadStatus);
        };
        QCOMPARE(capture(captureBody())->status, 200);
        QVERIFY(spinUntil([&] { return m_asker->requestsTo("/qorvex/remote/upload").size() == 1; }));
        const SeenRequest offer = m_asker->requestsTo("/qorvex/remote/pre-upload").value(0);
        const Json offered = parseJson(offer.body.toStdString());
        QVERIFY(offered["pairId"] == m_askerPairId.toStdString());
        QCOMPARE(offer.clientFingerprint, ownIdentity().certificateHash);
        QCOMPARE(m_asker->requestsTo("/qorvex/remote/upload")[0].body, node().png);
        const QString name = node().captures[0].path.section(QLatin1Char('/'), -1);
        QVERIFY(name.startsWith(QStringLiteral("Screenshot_")));
        // Only a picture that stays is worth syncing to disk.
        QCOMPARE(node().captures[0].keepFile, saveRemote);
        QVERIFY(spinUntil([&] { return node().galleryFiles() == (saveRemote ? QStringList{name} : QStringList{}); }));
        QCOMPARE(node().gallery().size(), saveRemote ? 1 : 0);
        if (saveRemote) {
            QCOMPARE(node().gallery()[0].fileName, name);
            QVERIFY(!node().gallery()[0].fingerprint); // an image of this device's own
        }
        // The push is over once its session is gone (success) or kept with its failure.
        SendSessionsNotifier &sessions = node().container.read(sendSessionsProvider);
        QVERIFY(spinUntil([&] {
            return uploadStatus == 200 ? sessions.state().isEmpty()
                                       : !sessions.state().isEmpty() &&
                                             sessions.state().begin()->second.status == SessionStatus::finishedWithErrors;
        }));
    }

    void aListThatCannotBeSavedStillPushesThePicture()
    {
        node().container.read(settingsProvider).setSaveRemoteCaptures(true);
        // From now on every write of the preferences fails.
        const QString preferences = node().dir.filePath(QStringLiteral("preferences.json"));
        QVERIFY(QFile::remove(preferences) && QDir().mkdir(preferences));
        m_asker->respond = [](const SeenRequest &request) { return acceptEveryFile(request, 200); };
        QCOMPARE(capture(captureBody())->status, 200);
        QVERIFY(spinUntil([&] { return m_asker->requestsTo("/qorvex/remote/upload").size() == 1; }));
        QCOMPARE(m_asker->requestsTo("/qorvex/remote/upload")[0].body, node().png);
        QVERIFY(m_asker->requestsTo("/qorvex/remote/notify").isEmpty());
        QVERIFY(node().gallery().isEmpty());
        QVERIFY(m_log->messagesOf(QStringLiteral("Server"))
                    .contains(QStringLiteral("Could not add the capture to the gallery")));
    }

    void failedGrabNotifiesTheAsker()
    {
        node().captureSucceeds = false;
        QCOMPARE(capture(captureBody())->status, 200);
        QVERIFY(spinUntil([&] { return m_asker->requestsTo("/qorvex/remote/notify").size() == 1; }));
        const SeenRequest notify = m_asker->requestsTo("/qorvex/remote/notify")[0];
        QCOMPARE(notify.body, QStringLiteral(R"({"pairId":"%1","code":-1,"text":"%2"})").arg(m_askerPairId, kCaptureId).toUtf8());
        QCOMPARE(notify.clientFingerprint, ownIdentity().certificateHash);
        QVERIFY(m_asker->requestsTo("/qorvex/remote/pre-upload").isEmpty());
        QVERIFY(node().galleryFiles().isEmpty()); // the reserved name is given back
        QVERIFY(m_log->messagesOf(QStringLiteral("Network"))
                    .contains(QStringLiteral("[TCP] Sending /NOTIFY:-1 to Asker, 127.0.0.1")));
    }

    void undeliverableNotifyIsLogged()
    {
        node().captureSucceeds = false;
        m_asker->respond = [](const SeenRequest &) { return httpAnswer(401, R"({"message":"Unpaired devices"})"); };
        QCOMPARE(capture(captureBody())->status, 200);
        QVERIFY(spinUntil([&] {
            return m_log->messagesOf(QStringLiteral("Network"))
                .contains(QStringLiteral("[TCP] Error /NOTIFY Asker: [401] Unpaired devices"));
        }));
    }

    void notifyShowsFailureNamingTheDevice_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("failed capture") << -1 << true << QStringList{QStringLiteral("Desk (edited): Screen capture failed")};
        QTest::newRow("other code") << 7 << true << QStringList{};
        QTest::newRow("screen gone") << -1 << false << QStringList{};
    }

    void notifyShowsFailureNamingTheDevice()
    {
        QFETCH(int, code);
        QFETCH(bool, mounted);
        QFETCH(QStringList, shown);
        node().ui->mounted = mounted;
        const QString id = node().pair(peerIdentity(), QStringLiteral("Desk"), 1, true, m_askerPairId, QStringLiteral("Desk (edited)"));
        const auto response = fetch(m_port, "POST", "/qorvex/remote/notify",
                                   QStringLiteral(R"({"pairId":"%1","code":%2,"text":"%3"})").arg(id).arg(code).arg(kCaptureId).toUtf8(),
                                   clientCertificate(peerIdentity()));
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(response->body, QByteArray(R"({"message":"OK"})"));
        QTest::qWait(50);
        QCOMPARE(node().ui->errors(), shown);
        QVERIFY(m_log->messagesOf(QStringLiteral("Network"))
                    .contains(QStringLiteral("[TCP] Received /NOTIFY:%1 from 127.0.0.1").arg(code)));
    }

    void notifyChecks_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("malformed") << "peer" << QByteArray("[]") << 400 << QByteArray(R"({"message":"Request body malformed"})");
        QTest::newRow("unpaired") << "peer" << QByteArray(R"({"pairId":"nope","code":-1,"text":"x"})") << 401
                                  << QByteArray(R"({"message":"Unpaired devices"})");
        QTest::newRow("stranger") << "stranger" << QByteArray("PAIRED") << 403
                                  << QByteArray(R"({"message":"Client certificate does not match"})");
    }

    void notifyChecks()
    {
        QFETCH(QString, certificate);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        if (body == "PAIRED")
            body = QStringLiteral(R"({"pairId":"%1","code":-1,"text":"x"})").arg(m_recordId).toUtf8();
        const auto response = fetch(m_port, "POST", "/qorvex/remote/notify", body,
                                    certificateOf(certificate));
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, answer);
        QTest::qWait(50);
        QVERIFY(node().ui->errors().isEmpty());
    }

    void twoJobsInOneSecondGetTwoNames()
    {
        const DateTime now = DateTime::nowLocal();
        const QString first = reserveScreenshotPath(node().galleryPath, now);
        const QString second = reserveScreenshotPath(node().galleryPath, now);
        QVERIFY(first != second);
        QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));
        QCOMPARE(second.section(QLatin1Char('/'), -1), numberedFileName(screenshotFileName(now), 2));
    }
};

QTEST_GUILESS_MAIN(TestCaptureRoutes)
#include "tst_capture_routes.moc"
