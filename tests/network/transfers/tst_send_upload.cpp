/*
 * Tests the send side of a transfer by running sendPrepareUpload against a local PeerTestServer.
 * Each test installs a respond callback on the receiver, then awaits or drives the send task. It
 * then checks the requests the server recorded, the session kept in SendSessionsNotifier,
 * TransferProgress, and the "Network" log lines. init builds a fresh node, receiver and three
 * files before every test, and push sends the first count of them under one fixed session id.
 */
#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/PeerTestServer.h"
#include "support/TestHttpClient.h"
#include "support/TransferFixture.h"

#include "network/transfers/SendSessions.h"
#include "network/transfers/SendUpload.h"
#include "network/transfers/TransferProgress.h"

#include "core/records/Codecs.h"

#include <QTest>
#include <QUrlQuery>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Returns the query items after the first '?' in the request target, or an empty query when there
// is none; "/x?sessionId=a&fileId=b" yields sessionId=a and fileId=b.
QUrlQuery queryOf(const SeenRequest &request)
{
    const qsizetype mark = request.target.indexOf('?');
    return QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(request.target.mid(mark + 1)));
}

} // namespace

class TestSendUpload : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TransferNode> m_node;
    std::unique_ptr<PeerTestServer> m_receiver;
    std::unique_ptr<LogRecorder> m_log;
    // Filled by init from listen(); zero means the receiver could not listen, and init fails on
    // it.
    quint16 m_port = 0;
    // Rebuilt in every init, so tests never share files on disk.
    QList<CrossFile> m_files;

    SendSessionsNotifier &sessions() { return m_node->container.read(sendSessionsProvider); }
    const TransferProgress &progress() { return m_node->container.read(progressProvider).state(); }
    // Points at the loopback receiver, and takes its fingerprint from peerIdentity(), the same
    // identity the PeerTestServer was built with.
    Device target() const
    {
        Device device;
        device.ip = QStringLiteral("127.0.0.1");
        device.port = m_port;
        device.fingerprint = peerIdentity().certificateHash;
        device.alias = QStringLiteral("Asker");
        return device;
    }
    // mid(0, count) takes the first count files, so push(2) offers shot1.png and shot2.png; the
    // fixed session id lets tests look the session up afterwards.
    QCoro::Task<> push(int count)
    {
        return sendPrepareUpload(m_node->container, m_files.mid(0, count), QStringLiteral("pair-1"),
                                 QStringLiteral("11111111111111111111111111111111"), target());
    }

private slots:
    void init()
    {
        m_log = std::make_unique<LogRecorder>();
        m_node = std::make_unique<TransferNode>(ownIdentity());
        m_receiver = std::make_unique<PeerTestServer>(peerIdentity());
        m_port = m_receiver->listen();
        QVERIFY(m_port);
        m_files.clear();
        // File i holds 1000 * i bytes of the character 'a' + i: shot1 is 1000 'b', shot2 is 2000
        // 'c', shot3 is 3000 'd'; later tests match upload bodies against these sizes and letters.
        for (int i = 1; i <= 3; ++i) {
            CrossFile file;
            file.name = QStringLiteral("shot%1.png").arg(i);
            file.fileType = FileType::image;
            file.path = QDir(m_node->dir.path()).filePath(file.name);
            // The QFile goes out of scope each iteration, so its data is closed and on disk before
            // any test sends it.
            QFile out(*file.path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(1000 * i, char('a' + i)));
            file.size = 1000 * i;
            file.timestamp = DateTime::fromMillisecondsSinceEpoch(1700000000000, true);
            m_files << file;
        }
    }

    void cleanup()
    {
        // The receiver and node are destroyed before the log recorder, so the recorder outlives
        // both.
        m_receiver.reset();
        m_node.reset();
        m_log.reset();
    }

    // With a 204 reply to the offer, no upload follows, and the send leaves neither a stored
    // session nor progress behind.
    void answer204EndsFinishedWithoutTrace()
    {
        m_receiver->respond = [](const SeenRequest &) { return httpAnswer(204); };
        await(push(1));
        QVERIFY(sessions().state().isEmpty());
        QVERIFY(progress().empty());
        QCOMPARE(m_receiver->requests.size(), 1);
        const SeenRequest &offer = m_receiver->requests[0];
        QCOMPARE(offer.target, QByteArray("/qorvex/remote/pre-upload"));
        QCOMPARE(offer.clientFingerprint, ownIdentity().certificateHash);
        const Json body = parseJson(offer.body.toStdString());
        QVERIFY(body["pairId"] == "pair-1");
        // "files" is an object keyed by file id; with one file offered, its first value is that
        // file's entry.
        const Json &file = body["files"].begin().value();
        QVERIFY(file["fileName"] == "shot1.png");
        QVERIFY(file["size"] == 1000);
        QVERIFY(file["fileType"] == "image/png");
        QVERIFY(file["timestamp"] == 1700000000000);
        QVERIFY(m_log->messagesOf(QStringLiteral("Network"))
                    .contains(QStringLiteral("[TCP] Sending /PRE-UPLOAD to Asker, 127.0.0.1")));
    }

    // Each row maps a refusal status to the session status it should produce, and to the log line
    // built as "[status] message" from the reply body.
    void refusedOffersAreKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<SessionStatus>("expected");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("busy") << 409 << SessionStatus::recipientBusy << "[409] Blocked by another session";
        QTest::newRow("declined") << 403 << SessionStatus::declined << "[403] Blocked by another session";
        QTest::newRow("other error") << 500 << SessionStatus::finishedWithErrors << "[500] Blocked by another session";
    }

    void refusedOffersAreKept()
    {
        QFETCH(int, status);
        QFETCH(SessionStatus, expected);
        QFETCH(QString, logLine);
        m_receiver->respond = [status](const SeenRequest &) {
            return httpAnswer(status, R"({"message":"Blocked by another session"})");
        };
        await(push(1));
        const SendSessionState *session = sessions().session(QStringLiteral("11111111111111111111111111111111"));
        QVERIFY(session);
        QCOMPARE(session->status, expected);
        // Only the generic-error row is expected to carry an error message; busy and declined
        // sessions keep none.
        QCOMPARE(session->errorMessage.has_value(), expected == SessionStatus::finishedWithErrors);
        QVERIFY(m_log->messagesOf(QStringLiteral("Network")).contains(logLine));
    }

    void noConnectionIsFinishedWithErrors()
    {
        // Closing the listener before the send makes the connection fail; the stored error text
        // must appear verbatim in the log.
        m_receiver->close();
        await(push(1));
        const SendSessionState *session = sessions().session(QStringLiteral("11111111111111111111111111111111"));
        QVERIFY(session);
        QCOMPARE(session->status, SessionStatus::finishedWithErrors);
        QVERIFY(session->errorMessage && !session->errorMessage->isEmpty());
        QVERIFY(m_log->messagesOf(QStringLiteral("Network")).contains(*session->errorMessage));
    }

    void onlyAcceptedFilesAreSent()
    {
        // The test relies on acceptOffer(request, {1}) accepting only the second offered file,
        // shot2, so exactly one upload follows the offer; every other request gets an empty 200
        // JSON reply.
        m_receiver->respond = [](const SeenRequest &request) {
            return request.target.startsWith("/qorvex/remote/pre-upload") ? acceptOffer(request, {1})
                                                                          : httpAnswer(200, "{}");
        };
        await(push(2));
        QCOMPARE(m_receiver->requests.size(), 2);
        const SeenRequest &upload = m_receiver->requests[1];
        QVERIFY(upload.target.startsWith(QByteArray("/qorvex/remote/upload?sessionId=") + kAcceptedSession + "&fileId="));
        QCOMPARE(upload.body, QByteArray(2000, 'c'));
        QCOMPARE(upload.headers.value("content-type"), QByteArray("image/png"));
        QCOMPARE(upload.headers.value("content-length"), QByteArray("2000"));
        const Json offer = parseJson(m_receiver->requests[0].body.toStdString());
        // The upload's fileId must equal the second key of the offer's "files" object, linking the
        // upload to the offered shot2 entry.
        QCOMPARE(queryOf(upload).queryItemValue(QStringLiteral("fileId")),
                 QString::fromStdString(std::next(offer["files"].begin()).key()));
        QVERIFY(sessions().state().isEmpty());
        QVERIFY(progress().empty());
        const QStringList log = m_log->messagesOf(QStringLiteral("Network"));
        QVERIFY(log.contains(QStringLiteral("[TCP] Uploading shot2.png to Asker, 127.0.0.1")));
        QVERIFY(!log.contains(QStringLiteral("[TCP] Uploading shot1.png to Asker, 127.0.0.1")));
        QVERIFY(log.contains(QStringLiteral("[TCP] Uploading finished successfully")));
    }

    void failedUploadEndsWithErrors()
    {
        // Both files are accepted and every upload fails with 500, so push(2) gives one offer plus
        // two uploads.
        m_receiver->respond = [](const SeenRequest &request) {
            return request.target.startsWith("/qorvex/remote/pre-upload")
                       ? acceptOffer(request)
                       : httpAnswer(500, R"({"message":"Could not save file"})");
        };
        await(push(2));
        QCOMPARE(m_receiver->requests.size(), 3); // a failure does not stop the loop
        const SendSessionState *session = sessions().session(QStringLiteral("11111111111111111111111111111111"));
        QVERIFY(session);
        QCOMPARE(session->status, SessionStatus::finishedWithErrors);
        QVERIFY(session->endTime);
        // Every file stores the failure as "[status] message" from the 500 reply.
        for (const auto &[id, file] : session->files)
            QCOMPARE(file.errorMessage, QStringLiteral("[500] Could not save file"));
        const QStringList log = m_log->messagesOf(QStringLiteral("Network"));
        QVERIFY(log.contains(QStringLiteral("[TCP] Error while uploading shot1.png: [500] Could not save file")));
        QVERIFY(log.contains(QStringLiteral("[TCP] Uploading finished with errors")));
        // No Network log line may contain the word "token".
        for (const QString &line : log)
            QVERIFY2(!line.contains(QStringLiteral("token")), qPrintable(line));
    }

    void receiverCancelsDuringSecondOfThree()
    {
        // Only shot2's body is made of 'c' bytes, so it alone gets the empty reply while shot1
        // gets 200.
        m_receiver->respond = [](const SeenRequest &request) {
            if (request.target.startsWith("/qorvex/remote/pre-upload"))
                return acceptOffer(request);
            // The second upload is never answered: the receiver cancels it instead.
            return request.body.startsWith("cc") ? QByteArray() : httpAnswer(200, "{}");
        };
        // The task is started but not awaited, so the test can act while it is still in flight;
        // spinUntil waits for the offer, shot1 and shot2 to reach the server.
        auto task = push(3);
        const QString id = QStringLiteral("11111111111111111111111111111111");
        QVERIFY(spinUntil([&] { return m_receiver->requests.size() == 3; }));
        QCOMPARE(sessions().session(id)->status, SessionStatus::sending);
        // Canceling while shot2 waits for a reply should stop the loop before shot3 is sent.
        sessions().cancelSendSessionByReceiver(id);
        await(std::move(task));
        QCOMPARE(m_receiver->requests.size(), 3); // the third was not sent
        const SendSessionState *session = sessions().session(id);
        QVERIFY(session);
        QCOMPARE(session->status, SessionStatus::canceledByReceiver);
        QVERIFY(session->endTime);
        QList<FileStatus> statuses;
        // The compared list assumes session->files iterates in offer order: shot1 finished, shot2
        // failed, shot3 still queued.
        for (const auto &[fileId, file] : session->files)
            statuses << file.status;
        QCOMPARE(statuses, (QList<FileStatus>{FileStatus::finished, FileStatus::failed, FileStatus::queue}));
        QVERIFY(m_log->messagesOf(QStringLiteral("Network")).contains(QStringLiteral("[TCP] Uploading was canceled")));
    }

    // A session already marked sending is opened under the same id that push uses, before the
    // refused offer runs.
    void runningSessionIsNeverReplaced()
    {
        SendSessionState running;
        running.sessionId = QStringLiteral("11111111111111111111111111111111");
        running.status = SessionStatus::sending;
        sessions().openSession(running);
        m_receiver->respond = [](const SeenRequest &) { return httpAnswer(409, R"({"message":"x"})"); };
        await(push(1));
        // Two entries remain: the running session keeps its id and status, and the refused send is
        // stored beside it.
        QCOMPARE(sessions().state().size(), std::size_t(2));
        QCOMPARE(sessions().session(running.sessionId)->status, SessionStatus::sending);
    }

    // Twenty refused sends, each under a new random id, would each leave a session; the store
    // keeps only kMaxKeptSendSessions of them.
    void endedSessionsArePruned()
    {
        m_receiver->respond = [](const SeenRequest &) { return httpAnswer(409, R"({"message":"x"})"); };
        for (int i = 0; i < 20; ++i) {
            await(sendPrepareUpload(m_node->container, m_files.mid(0, 1), QStringLiteral("p"),
                                               newRandomId(), target()));
        }
        QCOMPARE(sessions().state().size(), SendSessionsNotifier::kMaxKeptSendSessions);
    }
};

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for a class
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestSendUpload)
#include "tst_send_upload.moc"
