/*
 * Qt Test cases for the receive routes: pre-upload opens a receive session and hands out one token
 * per accepted file, upload streams one file's bytes into the gallery, and cancel ends a receive
 * or send session. init() builds a TransferNode with the own identity, pairs it with the peer
 * identity under the alias "Laptop" and starts its server, so every case begins with a pair id and
 * a port. Requests go out through fetch() or TestHttpClient with the peer's client certificate
 * unless a row asks otherwise. The cases check the order of refusals, what lands on disk and in
 * the gallery, session and progress state, log lines, and what ScriptedHooks records for the UI.
 */
#include "support/LogRecorder.h"
#include "support/TestHttpClient.h"
#include "support/TransferFixture.h"

#include "network/transfers/ReceiveSessions.h"
#include "network/transfers/SendSessions.h"
#include "network/transfers/TransferProgress.h"

#include "core/records/Codecs.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Builds one member of the offer's files object as raw JSON text keyed by its id. fileType is
// image/png for every file, so the refusals seen in these tests do not come from this field.
// Example: fileJson("f", "a.png", 3) gives
// "f":{"id":"f","fileName":"a.png","size":3,"fileType":"image/png","timestamp":1700000000123}.
QByteArray fileJson(const QString &id, const QString &name, qint64 size, qint64 timestamp = 1700000000123)
{
    return QStringLiteral(R"("%1":{"id":"%1","fileName":"%2","size":%3,"fileType":"image/png","timestamp":%4})")
        .arg(id, name)
        .arg(size)
        .arg(timestamp)
        .toUtf8();
}

// Joins the members with commas inside files; an empty list gives an offer whose files object is
// {}, which the no-files row relies on.
QByteArray offerBody(const QString &pairId, const QList<QByteArray> &files)
{
    QByteArray joined;
    for (const QByteArray &f : files)
        joined += (joined.isEmpty() ? "" : ",") + f;
    return "{\"pairId\":\"" + pairId.toUtf8() + "\",\"files\":{" + joined + "}}";
}

Json jsonOf(const RawResponse &response) { return parseJson(response.body.toStdString()); }

// Two well-formed 32-character ids; kFile2 also serves wherever a session id is needed that
// matches no open session.
const QString kFile1 = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kFile2 = QStringLiteral("fedcba9876543210fedcba9876543210");

} // namespace

class TestReceiveRoutes : public QObject {
    Q_OBJECT
private:
    // Rebuilt before each case, so sessions, gallery files and settings never carry over.
    std::unique_ptr<TransferNode> m_node;
    std::unique_ptr<LogRecorder> m_log;
    // Pair id of the peer, created in init() and put into every offer so the pair check passes.
    QString m_pairId;
    quint16 m_port = 0;

    TransferNode &node() { return *m_node; }
    ClientCertificate peer() const { return clientCertificate(peerIdentity()); }

    // Opens a session for the offered files and returns the answer's sessionId and tokens.
    std::pair<QString, Json> open(const QList<QByteArray> &files)
    {
        const auto response = fetch(m_port, "POST", "/qorvex/remote/pre-upload", offerBody(m_pairId, files), peer());
        // On any non-200 answer the pair is empty, so callers test first.isEmpty() to tell whether
        // a session was opened.
        if (!response || response->status != 200)
            return {};
        const Json json = jsonOf(*response);
        // files in the answer maps each accepted file id to its upload token; refused files are
        // absent.
        return {QString::fromStdString(json["sessionId"].get<std::string>()), json["files"]};
    }

    // Builds the upload path with all three query keys; uploadChecksInOrder assembles partial
    // queries by hand when one key must be missing.
    QByteArray uploadTarget(const QString &sessionId, const QString &fileId, const QString &token)
    {
        return "/qorvex/remote/upload?sessionId=" + sessionId.toUtf8() + "&fileId=" + fileId.toUtf8() +
               "&token=" + token.toUtf8();
    }

private slots:
    // Pairing comes before start, so the pair id is already known when the first request arrives.
    void init()
    {
        m_log = std::make_unique<LogRecorder>();
        m_node = std::make_unique<TransferNode>(ownIdentity());
        m_pairId = node().pair(peerIdentity(), QStringLiteral("Laptop"));
        m_port = node().start();
    }

    // The node goes first so anything it logs while shutting down still reaches a recorder.
    void cleanup()
    {
        m_node.reset();
        m_log.reset();
    }

    // The rows fix the order of pre-upload checks: an open session blocks with 409 before the body
    // or certificate is looked at, then a body that does not parse gives 400, an unknown pair id
    // 401, a missing or foreign certificate 403, and an offer with no files 400.
    void preUploadChecksInOrder_data()
    {
        QTest::addColumn<bool>("sessionOpen");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray busy = R"({"message":"Blocked by another session"})";
        QTest::newRow("session open, unreadable body") << true << "peer" << QByteArray("\xff\xfe{") << 409 << busy;
        QTest::newRow("session open, no certificate") << true << "none" << QByteArray("{}") << 409 << busy;
        QTest::newRow("not JSON") << false << "peer" << QByteArray("[1]") << 400
                                  << QByteArray(R"({"message":"Request body malformed"})");
        QTest::newRow("unknown pair id") << false << "peer" << QByteArray(R"({"pairId":"nope","files":{}})") << 401
                                         << QByteArray(R"({"message":"Unpaired devices"})");
        // Rows marked PAIRED send a valid offer with the real pair id and no files, so only the
        // certificate check or the empty-files check can refuse them.
        QTest::newRow("no certificate") << false << "none" << QByteArray("PAIRED") << 403
                                        << QByteArray(R"({"message":"Client certificate does not match"})");
        QTest::newRow("stranger's certificate") << false << "stranger" << QByteArray("PAIRED") << 403
                                                << QByteArray(R"({"message":"Client certificate does not match"})");
        QTest::newRow("no files") << false << "peer" << QByteArray("PAIRED") << 400
                                  << QByteArray(R"({"message":"Request must contain at least one file"})");
    }

    void preUploadChecksInOrder()
    {
        QFETCH(bool, sessionOpen);
        QFETCH(QString, certificate);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        // The session opened here must survive the refused request; the last check compares
        // node().session() with sessionOpen.
        if (sessionOpen)
            QVERIFY(!open({fileJson(kFile1, QStringLiteral("a.png"), 3)}).first.isEmpty());
        if (body == "PAIRED")
            body = offerBody(m_pairId, {});
        const auto response = fetch(m_port, "POST", "/qorvex/remote/pre-upload", body, certificateOf(certificate));
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, answer);
        QCOMPARE(response->headers.value("content-type"), QByteArray("application/json"));
        // A refused offer never opens a session, and never closes one already open.
        QCOMPARE(node().session().has_value(), sessionOpen);
    }

    // The accepted file keeps its offered path, directories included, as desiredName; the sender's
    // fingerprint comes from the client certificate and its address from the socket; the log line
    // lists every offered name, the skipped one too.
    void preUploadOpensSessionWithOneTokenPerImage()
    {
        const auto [sessionId, tokens] = open(
            {fileJson(kFile1, QStringLiteral("a/b/shot.png"), 3), fileJson(kFile2, QStringLiteral("notes.txt"), 4)});
        QVERIFY(isWellFormedId(sessionId));
        // The text file is refused by leaving it out of the answer.
        QCOMPARE(tokens.size(), std::size_t(1));
        QVERIFY(isWellFormedId(QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>())));
        const auto session = node().session();
        QVERIFY(session);
        QCOMPARE(session->sessionId, sessionId);
        QCOMPARE(session->status, SessionStatus::sending);
        QCOMPARE(session->sender.fingerprint, peerIdentity().certificateHash);
        QCOMPARE(session->sender.ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(session->destinationDirectory, node().galleryPath);
        // The image waits in queue while the text file is marked skipped in the same session.
        QCOMPARE(session->files.value(kFile1)->status, FileStatus::queue);
        QCOMPARE(session->files.value(kFile1)->desiredName, QStringLiteral("a/b/shot.png"));
        QCOMPARE(session->files.value(kFile2)->status, FileStatus::skipped);
        QVERIFY(
            m_log->messagesOf(QStringLiteral("Network"))
                .contains(QStringLiteral("[TCP] Confirming upload from Laptop, 127.0.0.1 of a/b/shot.png, notes.txt")));
    }

    // When every file is refused (a .txt and a name of ".."), the answer is still 200, but with an
    // empty files object, and no session is opened.
    void offerWithoutImagesOpensNoSession()
    {
        const auto response = fetch(m_port, "POST", "/qorvex/remote/pre-upload",
                                    offerBody(m_pairId, {fileJson(kFile1, QStringLiteral("notes.txt"), 4),
                                                         fileJson(kFile2, QStringLiteral(".."), 1)}),
                                    peer());
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QVERIFY(jsonOf(*response)["files"].empty());
        QVERIFY(!node().session());
    }

    // Upload checks run in this order: no session 409; a source address other than the sender's
    // 403 even with nothing else right; certificate 403; a session no longer sending 409 even
    // without query keys; a missing token or sessionId 400; a foreign sessionId 403; then a wrong
    // token, an unknown file id and a skipped file all give the same Invalid token answer.
    void uploadChecksInOrder_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no session") << "none" << "" << "peer" << "all" << 409 << QByteArray(R"({"message":"No session"})");
        QTest::newRow("other address, nothing else right")
            << "open" << "127.0.0.2" << "none" << "none" << 403
            << QByteArray(R"({"message":"Invalid IP address: 127.0.0.2"})");
        QTest::newRow("no certificate, no query") << "open" << "" << "none" << "none" << 403
                                                  << QByteArray(R"({"message":"Client certificate does not match"})");
        QTest::newRow("stranger") << "open" << "" << "stranger" << "all" << 403
                                  << QByteArray(R"({"message":"Client certificate does not match"})");
        QTest::newRow("wrong state before missing keys")
            << "finished" << "" << "peer" << "none" << 409 << QByteArray(R"({"message":"Recipient is in wrong state"})");
        QTest::newRow("no token") << "open" << "" << "peer" << "noToken" << 400
                                  << QByteArray(R"({"message":"Missing parameters"})");
        QTest::newRow("no sessionId") << "open" << "" << "peer" << "noSession" << 400
                                      << QByteArray(R"({"message":"Missing parameters"})");
        QTest::newRow("other sessionId") << "open" << "" << "peer" << "otherSession" << 403
                                         << QByteArray(R"({"message":"Invalid session id"})");
        QTest::newRow("wrong token") << "open" << "" << "peer" << "wrongToken" << 403
                                     << QByteArray(R"({"message":"Invalid token"})");
        QTest::newRow("unknown file") << "open" << "" << "peer" << "otherFile" << 403
                                      << QByteArray(R"({"message":"Invalid token"})");
        QTest::newRow("skipped file") << "open" << "" << "peer" << "skippedFile" << 403
                                      << QByteArray(R"({"message":"Invalid token"})");
    }

    void uploadChecksInOrder()
    {
        QFETCH(QString, setup);
        QFETCH(QString, bind);
        QFETCH(QString, certificate);
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QString sessionId = QStringLiteral("00000000000000000000000000000000");
        QString token = sessionId;
        // Offers a png and a txt, so kFile2 exists in the session but is skipped, which the
        // skippedFile row relies on.
        if (setup != QLatin1String("none")) {
            const auto [id, tokens] =
                open({fileJson(kFile1, QStringLiteral("a.png"), 3), fileJson(kFile2, QStringLiteral("b.txt"), 3)});
            QVERIFY(!id.isEmpty());
            sessionId = id;
            token = QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>());
        }
        // Moves the open session to finished through the state access, to reach the wrong-state
        // check.
        if (setup == QLatin1String("finished"))
            node().server().access().update([](ServerState s) {
                s.session->status = SessionStatus::finished;
                return s;
            });
        QByteArray target = "/qorvex/remote/upload";
        if (query == QLatin1String("all"))
            target = uploadTarget(sessionId, kFile1, token);
        else if (query == QLatin1String("noToken"))
            target += "?sessionId=" + sessionId.toUtf8() + "&fileId=" + kFile1.toUtf8();
        else if (query == QLatin1String("noSession"))
            target += "?fileId=" + kFile1.toUtf8() + "&token=" + token.toUtf8();
        else if (query == QLatin1String("otherSession"))
            target = uploadTarget(kFile2, kFile1, token);
        else if (query == QLatin1String("wrongToken"))
            target = uploadTarget(sessionId, kFile1, kFile2);
        else if (query == QLatin1String("otherFile"))
            target = uploadTarget(sessionId, QStringLiteral("ffffffffffffffffffffffffffffffff"), token);
        else if (query == QLatin1String("skippedFile"))
            target = uploadTarget(sessionId, kFile2, token);
        const auto response = fetch(m_port, "POST", target, "abc", certificateOf(certificate), bind);
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, answer);
        // No refused upload leaves a file on disk or an entry in the gallery.
        QVERIFY(node().gallery().isEmpty());
        QVERIFY(node().galleryFiles().isEmpty());
    }

    // Offered timestamps are kept inside the range that ends at the last millisecond of year 9999;
    // a value too large, one before year 1 and any negative value, even -1, are replaced by the
    // current UTC time.
    void offeredTimestampOutsideTheCalendarBecomesNow_data()
    {
        QTest::addColumn<qint64>("offered");
        QTest::addColumn<bool>("kept");
        QTest::newRow("an ordinary time") << qint64(1700000000123) << true;
        QTest::newRow("the last millisecond of 9999") << qint64(253402300799999) << true;
        QTest::newRow("too large for microseconds") << qint64(9300000000000000) << false;
        QTest::newRow("before year 1") << qint64(-62198755200000) << false;
        QTest::newRow("before 1970") << qint64(-1) << false;
    }

    void offeredTimestampOutsideTheCalendarBecomesNow()
    {
        QFETCH(qint64, offered);
        QFETCH(bool, kept);
        // Taken before the offer, so a replaced timestamp must lie between this and the time read
        // after the upload.
        const DateTime before = DateTime::nowUtc();
        const auto [sessionId, tokens] = open({fileJson(kFile1, QStringLiteral("shot.png"), 3, offered)});
        const QString token = QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>());
        QCOMPARE(fetch(m_port, "POST", uploadTarget(sessionId, kFile1, token), "abc", peer())->status, 200);
        const GalleryItems items = node().gallery();
        QCOMPARE(items.size(), 1);
        if (kept) {
            QCOMPARE(items[0].timestamp, DateTime::fromMillisecondsSinceEpoch(offered, true));
        } else {
            QVERIFY(items[0].timestamp.isUtc);
            QVERIFY(items[0].timestamp.millisecondsSinceEpoch() >= before.millisecondsSinceEpoch());
            QVERIFY(items[0].timestamp.millisecondsSinceEpoch() <= DateTime::nowUtc().millisecondsSinceEpoch());
        }
        // The stored item reads back: the next start shows it.
        QCOMPARE(fromJson<GalleryItem>(toJson(items[0])), items[0]);
    }

    // A full upload writes the file under its base name only ("sub/dir/shot.png" becomes
    // shot.png), stores the paired alias and the authenticated fingerprint on the gallery item,
    // closes the session and drops its progress entry.
    void uploadSavesIntoGalleryAndEndsSession()
    {
        QSignalSpy states(&node().server(), &Notifier::changed);
        const auto [sessionId, tokens] =
            open({fileJson(kFile1, QStringLiteral("sub/dir/shot.png"), node().png.size())});
        const QString token = QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>());
        // The offer claims another device; the item names the authenticated sender.
        const auto response = fetch(m_port, "POST", uploadTarget(sessionId, kFile1, token), node().png, peer());
        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(response->body, QByteArray("{}"));
        QCOMPARE(node().galleryFiles(), QStringList{QStringLiteral("shot.png")});
        QFile saved(QDir(node().galleryPath).filePath(QStringLiteral("shot.png")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), node().png);
        const GalleryItems items = node().gallery();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].fileName, QStringLiteral("shot.png"));
        QCOMPARE(items[0].fingerprint, peerIdentity().certificateHash);
        QCOMPARE(items[0].alias, QStringLiteral("Laptop"));
        QCOMPARE(items[0].timestamp, DateTime::fromMillisecondsSinceEpoch(1700000000123, true));
        // The session closes after the response is sent, so this waits for it instead of checking
        // at once.
        QVERIFY(spinUntil([&] { return !node().session(); }));
        QCOMPARE(node().container.read(progressProvider).state().count(sessionId), std::size_t(0));
        const QStringList log = m_log->messagesOf(QStringLiteral("Network"));
        const QString path = QDir(node().galleryPath).filePath(QStringLiteral("shot.png"));
        QVERIFY(log.contains(QStringLiteral("[TCP] Saving sub/dir/shot.png to %1").arg(path)));
        QVERIFY(log.contains(QStringLiteral("[TCP] sub/dir/shot.png saved and added to Gallery")));
        // The viewer opened (previewCaptures is on by default) on the sender's images.
        QCOMPARE(node().ui->viewerOpens, 1);
        QCOMPARE(node().ui->viewerItems, items);
        QCOMPARE(node().ui->viewerSource, peerIdentity().certificateHash);
        // One pop, false because no pairing approval was waiting; sessionEndShowsWhatArrived shows
        // that this value follows pairResponseHandler.
        QCOMPARE(node().ui->pops, QList<bool>{false});
    }

    // Each token is good for one upload: a second POST with it gets 403 and no second file
    // appears.
    void tokenServesOnce()
    {
        const auto [sessionId, tokens] =
            open({fileJson(kFile1, QStringLiteral("a.png"), 3), fileJson(kFile2, QStringLiteral("b.png"), 3)});
        const QString token = QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>());
        QCOMPARE(fetch(m_port, "POST", uploadTarget(sessionId, kFile1, token), "abc", peer())->status, 200);
        const auto again = fetch(m_port, "POST", uploadTarget(sessionId, kFile1, token), "abc", peer());
        QCOMPARE(again->status, 403);
        QCOMPARE(again->body, QByteArray(R"({"message":"Invalid token"})"));
        QCOMPARE(node().galleryFiles().size(), 1);
    }

    // A body longer or shorter than the offered size fails with 500, leaves no file or gallery
    // item, logs a failure line naming the offered file, and still ends the session.
    void refusedUploadsLeaveNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("offered");
        QTest::newRow("larger than offered") << QByteArray(5000, 'x') << qint64(10);
        QTest::newRow("shorter than offered") << QByteArray(4, 'x') << qint64(10);
    }

    void refusedUploadsLeaveNothing()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, offered);
        const auto [sessionId, tokens] = open({fileJson(kFile1, QStringLiteral("big.png"), offered)});
        const QString token = QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>());
        const auto response = fetch(m_port, "POST", uploadTarget(sessionId, kFile1, token), body, peer());
        QVERIFY(response);
        QCOMPARE(response->status, 500);
        QCOMPARE(response->body, QByteArray(R"({"message":"Could not save file"})"));
        QVERIFY(node().galleryFiles().isEmpty());
        QVERIFY(node().gallery().isEmpty());
        QVERIFY(std::any_of(m_log->records().begin(), m_log->records().end(), [](const LogRecord &r) {
            return r.message.startsWith(QStringLiteral("[TCP] Failed to save file big.png: "));
        }));
        QVERIFY(spinUntil([&] { return !node().session(); }));
    }

    // The changed handler grabs the status at the moment endTime is set, since the session is
    // cleared soon after and could not be read later.
    void uploadCutHalfWay()
    {
        std::optional<SessionStatus> endStatus;
        connect(&node().server(), &Notifier::changed, this, [&] {
            if (node().session() && node().session()->endTime)
                endStatus = node().session()->status;
        });
        const auto [sessionId, tokens] = open({fileJson(kFile1, QStringLiteral("cut.png"), 1000000)});
        const QString token = QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>());
        TestHttpClient client;
        QVERIFY(client.connectTo(m_port, peer()));
        QByteArray head = "POST " + uploadTarget(sessionId, kFile1, token) +
                          " HTTP/1.1\r\nhost: x\r\ncontent-length: 1000000\r\n\r\n";
        // Sends 300000 of the 1000000 announced bytes, so the server holds a partly written file
        // when the socket is cut.
        client.write(head + QByteArray(300000, 'p'));
        // Waits until bytes have reached disk under the temporary name, so the abort hits an
        // upload in progress.
        QVERIFY(spinUntil([&] {
            return node().galleryFiles().size() == 1 && QFileInfo(QDir(node().galleryPath).filePath(node().galleryFiles()[0])).size() > 0;
        }));
        QVERIFY(node().galleryFiles()[0].endsWith(QStringLiteral(".part"))); // only the temporary name
        client.socket.abort();
        QVERIFY(spinUntil([&] { return !node().session(); }));
        // A cut upload ends the session as finishedWithErrors and its .part file is deleted.
        QCOMPARE(endStatus, SessionStatus::finishedWithErrors);
        QVERIFY(node().galleryFiles().isEmpty());
        QVERIFY(node().gallery().isEmpty());
        // Nothing arrived: no viewer and no "added" message, but an error.
        QVERIFY(spinUntil([&] { return !node().ui->errors().isEmpty(); }));
        QCOMPARE(node().ui->errors(), QStringList{QStringLiteral("Failed to add images to Gallery")});
        QCOMPARE(node().ui->viewerOpens, 0);
        QVERIFY(node().ui->infos().isEmpty() && node().ui->pops.isEmpty());
    }

    // Two files offered under one name and uploaded at the same time over two connections end up
    // as same.png and same-2.png; the list is sorted because which upload gets which name is not
    // fixed.
    void twoUploadsOfOneNameGetTwoFiles()
    {
        const auto [sessionId, tokens] =
            open({fileJson(kFile1, QStringLiteral("same.png"), 3), fileJson(kFile2, QStringLiteral("same.png"), 3)});
        TestHttpClient first, second;
        QVERIFY(first.connectTo(m_port, peer()));
        QVERIFY(second.connectTo(m_port, peer()));
        const auto headOf = [&](const QString &fileId) {
            return "POST " +
                   uploadTarget(sessionId, fileId, QString::fromStdString(tokens[fileId.toStdString()].get<std::string>())) +
                   " HTTP/1.1\r\nhost: x\r\ncontent-length: 3\r\n\r\n";
        };
        // Both are writing before either finishes.
        first.write(headOf(kFile1) + "a");
        second.write(headOf(kFile2) + "b");
        // Both temporary files exist before either upload completes, so both names are chosen
        // while both writes are open.
        QVERIFY(spinUntil([&] { return node().galleryFiles().size() == 2; }));
        first.write("aa");
        second.write("bb");
        QCOMPARE(first.readResponse()->status, 200);
        QCOMPARE(second.readResponse()->status, 200);
        QStringList files = node().galleryFiles();
        files.sort();
        QCOMPARE(files, (QStringList{QStringLiteral("same-2.png"), QStringLiteral("same.png")}));
        QCOMPARE(node().gallery().size(), 2);
    }

    // A zero-byte file has no intermediate progress: the progress notifier publishes 1.0 for it
    // once and nothing before.
    void zeroSizeReportsOnlyTheFinalFraction()
    {
        const auto [sessionId, tokens] =
            open({fileJson(kFile1, QStringLiteral("empty.png"), 0), fileJson(kFile2, QStringLiteral("b.png"), 3)});
        QList<double> seen;
        ProgressNotifier &progress = node().container.read(progressProvider);
        // Records every fraction published for kFile1 of this session, so any value besides the
        // final 1.0 would show up.
        connect(&progress, &Notifier::changed, this, [&] {
            const auto session = progress.state().find(sessionId);
            if (session != progress.state().end() && session->second.count(kFile1))
                seen << session->second.at(kFile1);
        });
        const QString token = QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>());
        QCOMPARE(fetch(m_port, "POST", uploadTarget(sessionId, kFile1, token), {}, peer())->status, 200);
        QCOMPARE(seen, QList<double>{1.0});
    }

    // A cancel from another address, or with a missing or foreign session id, gets the same No
    // permission answer, while a foreign certificate gets the certificate message; only the
    // sender, naming the open session's id, succeeds.
    void cancelOfReceiveSession_data()
    {
        QTest::addColumn<QString>("bind");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray refused = R"({"message":"No permission"})";
        QTest::newRow("other address") << "127.0.0.2" << "peer" << "right" << 403 << refused;
        QTest::newRow("stranger") << "" << "stranger" << "right" << 403
                                  << QByteArray(R"({"message":"Client certificate does not match"})");
        QTest::newRow("other session id") << "" << "peer" << "other" << 403 << refused;
        QTest::newRow("no session id") << "" << "peer" << "none" << 403 << refused;
        QTest::newRow("sender cancels") << "" << "peer" << "right" << 200 << QByteArray("{}");
    }

    void cancelOfReceiveSession()
    {
        QFETCH(QString, bind);
        QFETCH(QString, certificate);
        QFETCH(QString, sessionId);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        std::optional<SessionStatus> seen;
        // The session is removed soon after a cancel, so its status is captured on every state
        // change.
        connect(&node().server(), &Notifier::changed, this, [&] {
            if (node().session())
                seen = node().session()->status;
        });
        const QString id = open({fileJson(kFile1, QStringLiteral("a.png"), 3)}).first;
        QByteArray target = "/qorvex/remote/cancel";
        if (sessionId == QLatin1String("right"))
            target += "?sessionId=" + id.toUtf8();
        else if (sessionId == QLatin1String("other"))
            target += "?sessionId=" + kFile2.toUtf8();
        const auto response = fetch(m_port, "POST", target, {},
                                    certificateOf(certificate), bind);
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, answer);
        if (status == 200) {
            QCOMPARE(seen, SessionStatus::canceledBySender);
            // Closed right after, so later offers are not blocked.
            QVERIFY(spinUntil([&] { return !node().session(); }));
            // After a cancel the session is gone, so a new offer is accepted again.
            QVERIFY(!open({fileJson(kFile1, QStringLiteral("a.png"), 3)}).first.isEmpty());
        } else {
            // A refused cancel leaves the session sending.
            QCOMPARE(node().session()->status, SessionStatus::sending);
        }
    }

    // An upload half sent when its session is canceled must not touch the session opened after it:
    // when its remaining bytes arrive it gets 500 invalid state, nothing is published, and the new
    // session and its queued file stay as they were.
    void uploadAfterCancelIsInvalidStateAndLeavesNextSessionAlone()
    {
        const auto [sessionId, tokens] = open({fileJson(kFile1, QStringLiteral("slow.png"), 6)});
        TestHttpClient client;
        QVERIFY(client.connectTo(m_port, peer()));
        client.write("POST " + uploadTarget(sessionId, kFile1, QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>())) +
                     " HTTP/1.1\r\nhost: x\r\ncontent-length: 6\r\n\r\nabc");
        // The temporary file exists only once the upload has begun, so the cancel lands
        // mid-upload.
        QVERIFY(spinUntil([&] { return node().galleryFiles().size() == 1; }));
        QCOMPARE(fetch(m_port, "POST", "/qorvex/remote/cancel?sessionId=" + sessionId.toUtf8(), {}, peer())->status,
                 200);
        QVERIFY(spinUntil([&] { return !node().session(); }));
        // The new session opens while the first upload's connection is still waiting for its last
        // bytes.
        const auto [nextId, nextTokens] = open({fileJson(kFile2, QStringLiteral("next.png"), 3)});
        QVERIFY(!nextId.isEmpty());
        client.write("def");
        const auto response = client.readResponse();
        QVERIFY(response);
        QCOMPARE(response->status, 500);
        QCOMPARE(response->body, QByteArray(R"({"message":"Server is in invalid state"})"));
        // Nothing was published, and the new session did not notice.
        QVERIFY(node().galleryFiles().isEmpty());
        QVERIFY(node().gallery().isEmpty());
        QCOMPARE(node().session()->sessionId, nextId);
        QCOMPARE(node().session()->status, SessionStatus::sending);
        QCOMPARE(node().session()->files.value(kFile2)->status, FileStatus::queue);
    }

    // For send sessions the cancel's sessionId is matched against remoteSessionId: the session
    // without one is never matched, not even by a request with no sessionId, and a session that is
    // not sending refuses; a foreign certificate gets the certificate message.
    void cancelOfSendSession_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<SessionStatus>("sessionStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray refused = R"({"message":"No permission"})";
        QTest::newRow("no session id never matches") << "none" << "peer" << SessionStatus::sending << 403 << refused;
        QTest::newRow("unknown session id") << "other" << "peer" << SessionStatus::sending << 403 << refused;
        QTest::newRow("stranger") << "right" << "stranger" << SessionStatus::sending << 403
                                  << QByteArray(R"({"message":"Client certificate does not match"})");
        QTest::newRow("not sending") << "right" << "peer" << SessionStatus::waiting << 403 << refused;
        QTest::newRow("receiver cancels") << "right" << "peer" << SessionStatus::sending << 200 << QByteArray("{}");
    }

    void cancelOfSendSession()
    {
        QFETCH(QString, query);
        QFETCH(QString, certificate);
        QFETCH(SessionStatus, sessionStatus);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        SendSessionsNotifier &sessions = node().container.read(sendSessionsProvider);
        const auto makeSession = [&](const QString &id, std::optional<QString> remote) {
            SendSessionState session;
            session.sessionId = id;
            session.remoteSessionId = remote;
            session.status = sessionStatus;
            session.target.ip = QStringLiteral("127.0.0.1");
            session.target.fingerprint = peerIdentity().certificateHash;
            session.cancelToken = std::make_shared<CancelToken>();
            sessions.openSession(session);
            return session.cancelToken;
        };
        // This session has no remote id and must stay untouched in every row.
        makeSession(QStringLiteral("local-without-remote"), std::nullopt);
        const auto token = makeSession(QStringLiteral("local"), kFile1);
        QByteArray target = "/qorvex/remote/cancel";
        if (query == QLatin1String("right"))
            target += "?sessionId=" + kFile1.toUtf8();
        else if (query == QLatin1String("other"))
            target += "?sessionId=" + kFile2.toUtf8();
        const auto response =
            fetch(m_port, "POST", target, {}, certificateOf(certificate));
        QVERIFY(response);
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, answer);
        QCOMPARE(token->isCancelled(), status == 200);
        QCOMPARE(sessions.session(QStringLiteral("local"))->status,
                 status == 200 ? SessionStatus::canceledByReceiver : sessionStatus);
        QCOMPARE(sessions.session(QStringLiteral("local-without-remote"))->status, sessionStatus);
    }

    // Shortens the receive idle timeout to 400 ms across a restart of the node's server, then
    // stalls an upload after 3 of its 10 bytes.
    void idleSessionIsClosed()
    {
        node().server().stopServer();
        node().timings->receiveSessionIdleTimeout = std::chrono::milliseconds(400);
        m_port = node().start();
        const auto [sessionId, tokens] = open({fileJson(kFile1, QStringLiteral("stall.png"), 10)});
        TestHttpClient client;
        QVERIFY(client.connectTo(m_port, peer()));
        client.write("POST " + uploadTarget(sessionId, kFile1, QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>())) +
                     " HTTP/1.1\r\nhost: x\r\ncontent-length: 10\r\n\r\nabc");
        QVERIFY(spinUntil([&] { return node().galleryFiles().size() == 1; }));
        // The sender stalls: the session closes, the half-written file goes.
        QVERIFY(spinUntil([&] { return !node().session(); }, 5000));
        // After the idle close the partly written file is removed too, and a new offer is accepted
        // again.
        QVERIFY(spinUntil([&] { return node().galleryFiles().isEmpty(); }));
        QVERIFY(node().gallery().isEmpty());
        QVERIFY(!open({fileJson(kFile1, QStringLiteral("next.png"), 3)}).first.isEmpty());
    }

    // Rows vary previewCaptures, whether the UI is mounted, and whether a pairing approval is
    // pending when the session ends.
    void sessionEndShowsWhatArrived_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<bool>("pairingWaits");
        QTest::newRow("snackbar") << false << true << false;
        QTest::newRow("viewer at once") << true << true << false;
        QTest::newRow("screen gone") << false << false << false;
        QTest::newRow("pairing approval stays") << false << true << true;
    }

    void sessionEndShowsWhatArrived()
    {
        QFETCH(bool, preview);
        QFETCH(bool, mounted);
        QFETCH(bool, pairingWaits);
        node().container.read(settingsProvider).setPreviewCaptures(preview);
        node().ui->mounted = mounted;
        // A pairResponseHandler in the state marks a pairing approval still open while the session
        // ends.
        if (pairingWaits)
            node().server().access().update([](ServerState s) {
                s.pairResponseHandler = std::make_shared<AnswerChannel>();
                return s;
            });
        const auto [sessionId, tokens] = open({fileJson(kFile1, QStringLiteral("x.png"), 3)});
        const QString token = QString::fromStdString(tokens[kFile1.toStdString()].get<std::string>());
        QCOMPARE(fetch(m_port, "POST", uploadTarget(sessionId, kFile1, token), "abc", peer())->status, 200);
        QVERIFY(spinUntil([&] { return !node().session(); }));
        // Gives calls made after the session ends time to land before the UI record is checked.
        QTest::qWait(50);
        ScriptedHooks &ui = *node().ui;
        // With the screen unmounted nothing is shown at all: no pop, no snackbar, no viewer.
        if (!mounted) {
            QVERIFY(ui.pops.isEmpty() && ui.infos().isEmpty() && ui.viewerOpens == 0);
            return;
        }
        // Exactly one pop, carrying whether a pairing approval was pending.
        QCOMPARE(ui.pops, QList<bool>{pairingWaits});
        // With preview on, the viewer opens directly and no snackbar is shown.
        if (preview) {
            QCOMPARE(ui.viewerOpens, 1);
            QVERIFY(ui.infos().isEmpty());
            return;
        }
        QCOMPARE(ui.infos(), QStringList{QStringLiteral("Screenshot added to Gallery")});
        QCOMPARE(ui.lastActionLabel, QStringLiteral("Open"));
        QCOMPARE(ui.viewerOpens, 0);
        // The action takes the list as it is when pressed.
        node().container.read(galleryProvider).addToGallery(QStringLiteral("later.png"), DateTime::nowUtc(),
                                                             peerIdentity().certificateHash);
        ui.lastAction();
        QCOMPARE(ui.viewerOpens, 1);
        QCOMPARE(ui.viewerItems.size(), 2);
        QCOMPARE(ui.viewerSource, peerIdentity().certificateHash);
    }
};

QTEST_GUILESS_MAIN(TestReceiveRoutes)
#include "tst_receive_routes.moc"
