// Peer URLs: the form, the checks before anything is built, and the query's encoding.

#include "network/client/PeerUrls.h"

#include "core/startup/LogText.h"

#include <QTest>

using namespace kestrine;

// Checks the peer URL helpers as data-driven Qt tests: each *_data slot fills a table of named
// rows, and its partner slot, which QTest runs once per row, fetches the columns in the same order
// and asserts on the helper. The rows fix the https form and the route paths built from an address
// and port. They also fix the inputs buildPeerUrl must refuse with PeerUrlError, the query
// encoding done by buildDeviceUrl, the exact shape of a peer id, and how peer-supplied text is
// neutralised before it is logged.
class TestPeerUrls : public QObject {
    Q_OBJECT

private slots:
    void routes_data()
    {
        QTest::addColumn<ApiRoute>("route");
        QTest::addColumn<QString>("url");
        QTest::newRow("info") << ApiRoute::info << QStringLiteral("https://192.168.1.7:49283/qorvex/remote/info");
        QTest::newRow("preUpload") << ApiRoute::preUpload
                                   << QStringLiteral("https://192.168.1.7:49283/qorvex/remote/pre-upload");
        QTest::newRow("upload") << ApiRoute::upload << QStringLiteral("https://192.168.1.7:49283/qorvex/remote/upload");
    }

    void routes()
    {
        QFETCH(ApiRoute, route);
        QFETCH(QString, url);
        // Every row uses the same address and port, so only the route changes the path; the
        // expected strings also show the port kept in the authority.
        QCOMPARE(buildPeerUrl(route, QStringLiteral("192.168.1.7"), 49283).toString(), url);
    }

    void refusedTargets_data()
    {
        QTest::addColumn<QString>("ip");
        // The port column is 64-bit, so values outside the 16-bit port range, such as -1 and
        // 65536, reach the check unchanged instead of wrapping first.
        QTest::addColumn<std::int64_t>("port");
        QTest::newRow("port 0") << QStringLiteral("10.0.0.1") << std::int64_t(0);
        QTest::newRow("port -1") << QStringLiteral("10.0.0.1") << std::int64_t(-1);
        QTest::newRow("port 65536") << QStringLiteral("10.0.0.1") << std::int64_t(65536);
        QTest::newRow("empty address") << QString() << std::int64_t(80);
        QTest::newRow("host name") << QStringLiteral("example.org") << std::int64_t(80);
        QTest::newRow("three parts") << QStringLiteral("10.0.1") << std::int64_t(80);
        QTest::newRow("part above 255") << QStringLiteral("10.0.0.256") << std::int64_t(80);
        // A zero-padded part is refused even though its value, 1, is in range; only plain dotted
        // IPv4 is taken.
        QTest::newRow("leading zero") << QStringLiteral("10.0.0.01") << std::int64_t(80);
        QTest::newRow("IPv6") << QStringLiteral("::1") << std::int64_t(80);
        // Text that would become a path or user info once placed in the authority must be refused
        // rather than built into a URL.
        QTest::newRow("path smuggled") << QStringLiteral("10.0.0.1/evil") << std::int64_t(80);
        QTest::newRow("user smuggled") << QStringLiteral("a@10.0.0.1") << std::int64_t(80);
    }

    void refusedTargets()
    {
        QFETCH(QString, ip);
        QFETCH(std::int64_t, port);
        QVERIFY_THROWS_EXCEPTION(PeerUrlError, buildPeerUrl(ApiRoute::info, ip, port));
    }

    void portBoundsAreAccepted()
    {
        // Both ends of 1..65535 pass, bracketing the refused 0 and 65536 rows.
        QCOMPARE(buildPeerUrl(ApiRoute::info, QStringLiteral("10.0.0.1"), 1).port(), 1);
        QCOMPARE(buildPeerUrl(ApiRoute::info, QStringLiteral("10.0.0.1"), 65535).port(), 65535);
    }

    void queryKeepsOrderAndEncodesValues()
    {
        const Device device{QStringLiteral("10.0.0.9"), 50000, {}, {}, {}, DeviceType::linux, {}};
        const QUrl url = buildDeviceUrl(ApiRoute::upload, device,
                                        {{QStringLiteral("sessionId"), QStringLiteral("s1")},
                                         {QStringLiteral("fileId"), QStringLiteral("a&token=b#c d+e")},
                                         {QStringLiteral("token"), QStringLiteral("t/%")}});
        // The pairs stay in the given order, and each value is percent-encoded in full. In fileId,
        // & becomes %26, = becomes %3D, # becomes %23, space becomes %20 and + becomes %2B, so the
        // value cannot start a new key or a fragment, or be read as a space. In token, / becomes
        // %2F and % itself becomes %25.
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://10.0.0.9:50000/qorvex/remote/upload?sessionId=s1&fileId=a%26token%3Db%23c%20d%2Be&token=t%2F%25"));
        // An empty fragment shows that the # inside a value did not end the query.
        QCOMPARE(url.fragment(), QString());
        // With no query pairs, the URL carries no trailing question mark.
        QCOMPARE(buildDeviceUrl(ApiRoute::info, device).toString(), QStringLiteral("https://10.0.0.9:50000/qorvex/remote/info"));
    }

    void peerIds_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        // Only exactly 32 hex characters pass; one fewer, one more, the dashed form and an
        // embedded query are all refused.
        QTest::newRow("32 hex") << QStringLiteral("0123456789abcdef0123456789abcdef") << true;
        QTest::newRow("31 hex") << QStringLiteral("0123456789abcdef0123456789abcde") << false;
        QTest::newRow("33 hex") << QStringLiteral("0123456789abcdef0123456789abcdef0") << false;
        QTest::newRow("with dashes") << QStringLiteral("01234567-89ab-cdef-0123-456789abcdef") << false;
        QTest::newRow("query inside") << QStringLiteral("0123456789abcdef0123456789&x=1") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void peerIds()
    {
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        if (accepted)
            QCOMPARE(checkedPeerId(value, "sessionId"), value);
        else
            QVERIFY_THROWS_EXCEPTION(PeerUrlError, checkedPeerId(value, "sessionId"));
    }

    void peerTextForLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QStringLiteral("Kitchen PC") << QStringLiteral("Kitchen PC");
        // Each control character becomes U+FFFD on its own: CR LF yields two replacements, and the
        // escape sequence keeps its printable tail [31m once the ESC is replaced.
        QTest::newRow("line break") << QStringLiteral("a\r\nb") << QStringLiteral("a\uFFFD\uFFFDb");
        QTest::newRow("escape") << QStringLiteral("a\x1b[31mb") << QStringLiteral("a\uFFFD[31mb");
        // The right-to-left override and the Unicode line separator are replaced too, though they
        // are not ASCII control codes.
        QTest::newRow("bidi override") << QStringLiteral("a\u202Eb") << QStringLiteral("a\uFFFDb");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\uFFFDb");
        // Text over the cap is cut to 200 characters and marked with one ellipsis, U+2026: 250 x's
        // are logged as 200 x's plus that one character.
        QTest::newRow("capped") << QString(250, QLatin1Char('x')) << QString(200, QLatin1Char('x')) + QChar(0x2026);
    }

    void peerTextForLog()
    {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(kestrine::peerTextForLog(text), logged);
    }
};

QTEST_GUILESS_MAIN(TestPeerUrls)
#include "tst_peer_urls.moc"
