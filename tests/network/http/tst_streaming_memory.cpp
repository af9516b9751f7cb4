#include "network/http/HttpServer.h"
#include "support/TestHttpClient.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

using namespace kestrine;
using namespace kestrine::test;

// Freed blocks sit in AddressSanitizer's quarantine (256 MiB by default) and would count as peak
// memory of this process although the server no longer holds them; the bound is about what the
// server keeps, so the quarantine is kept small here.
extern "C" const char *__asan_default_options() { return "quarantine_size_mb=1:thread_local_quarantine_size_kb=64"; }

namespace {

// A bound for a stuck transfer only: on a machine crowded with parallel builds 1 GiB through TLS
// under the sanitizers can take minutes, and nothing here is about speed.
constexpr int kPatience = 30 * 60 * 1000;

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Received {
    qint64 bytes = 0;
    QByteArray sha1;
    qint64 mostBuffered = 0;
};

} // namespace

class TestStreamingMemory : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<HttpServerHandle> m_server;
    Received m_received;
    bool m_slowReader = false;

    // Sends `total` bytes (a repeated 64 KiB block) and returns the SHA-1 of what was sent. The
    // client writes only while little is queued, so its own memory stays flat too.
    std::optional<QByteArray> upload(qint64 total, RawResponse &response)
    {
        QByteArray block(64 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 7 + i / 251) & 0xff);
        QCryptographicHash sent(QCryptographicHash::Sha1);
        TestHttpClient client;
        if (!client.connectTo(m_server->port()))
            return std::nullopt;
        client.write("POST /sink HTTP/1.1\r\nhost: x\r\ncontent-length: " + QByteArray::number(total) + "\r\n\r\n");
        qint64 written = 0;
        const bool done = spinUntil(
            [&] {
                while (written < total &&
                       client.socket.bytesToWrite() + client.socket.encryptedBytesToWrite() < 1024 * 1024) {
                    const QByteArray piece =
                        total - written >= block.size() ? block : block.left(total - written);
                    client.write(piece);
                    sent.addData(piece);
                    written += piece.size();
                }
                return written == total || client.socket.state() != QAbstractSocket::ConnectedState;
            },
            kPatience);
        if (!done || written != total)
            return std::nullopt;
        auto answer = client.readResponse(kPatience);
        if (!answer)
            return std::nullopt;
        response = *answer;
        return sent.result();
    }

private slots:
    void initTestCase()
    {
        auto router = std::make_shared<Router>();
        router->post(
            QStringLiteral("/sink"),
            [this](HttpRequest &request) -> QCoro::Task<HttpResponse> {
                QCryptographicHash hash(QCryptographicHash::Sha1);
                Received received;
                while (auto piece = co_await request.body->next()) {
                    hash.addData(*piece);
                    received.bytes += piece->size();
                    received.mostBuffered = qMax(received.mostBuffered, request.body->buffered());
                    if (m_slowReader) {
                        QTimer pause;
                        pause.start(std::chrono::milliseconds(2));
                        co_await pause;
                    }
                }
                received.sha1 = hash.result();
                m_received = received;
                co_return jsonResponse(200);
            },
            kUnlimitedBody);
        m_server = std::make_unique<HttpServerHandle>(ownIdentity(), router);
        m_server->listen(0);
    }

    void oneGibibyteUploadKeepsPeakMemoryFlat()
    {
        // Warm up TLS, the allocator and every buffer on the way before the baseline is taken.
        RawResponse response;
        QVERIFY(upload(8 * 1024 * 1024, response));
        QCOMPARE(response.status, 200);
        const qint64 before = peakResidentKiB();
        QVERIFY(before > 0);

        const qint64 total = qint64(1) << 30;
        const auto sentHash = upload(total, response);
        QVERIFY(sentHash);
        QCOMPARE(response.status, 200);
        QCOMPARE(m_received.bytes, total);
        QCOMPARE(m_received.sha1, *sentHash);
        const qint64 growthKiB = peakResidentKiB() - before;
        qInfo("peak memory grew by %lld KiB while 1 GiB was received", growthKiB);
        QVERIFY2(growthKiB < 32 * 1024, qPrintable(QStringLiteral("grew by %1 KiB").arg(growthKiB)));
    }

    // A handler slower than the sender makes the sender wait instead of piling the body up.
    void slowHandlerHoldsTheSenderBack()
    {
        m_slowReader = true;
        const qint64 before = peakResidentKiB();
        RawResponse response;
        const qint64 total = 64 * 1024 * 1024;
        const auto sentHash = upload(total, response);
        m_slowReader = false;
        QVERIFY(sentHash);
        QCOMPARE(response.status, 200);
        QCOMPARE(m_received.bytes, total);
        QCOMPARE(m_received.sha1, *sentHash);
        QVERIFY2(m_received.mostBuffered <= RequestBody::kHighWater + 64 * 1024,
                 qPrintable(QString::number(m_received.mostBuffered)));
        QVERIFY(peakResidentKiB() - before < 32 * 1024);
    }

    void cleanupTestCase() { m_server.reset(); }
};

QTEST_GUILESS_MAIN(TestStreamingMemory)
#include "tst_streaming_memory.moc"
