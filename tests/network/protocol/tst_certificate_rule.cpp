/*
 * Checks the client certificate rule: clientCertificateMatches compares the presented fingerprint
 * with the expected one as exact text, refuseUnlessCertificateOf yields a 403 JSON refusal exactly
 * when it does not match, and isWellFormedFingerprint accepts only 40 lowercase hex digits.
 */
#include "network/protocol/CertificateRule.h"

#include <QTest>

using namespace kestrine;

// Lets QTest data columns hold std::optional<QString>.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCertificateRule : public QObject {
    Q_OBJECT
private slots:
    void rule_data()
    {
        const QString a = QStringLiteral("a94a8fe5ccb19ba61c4c0873d391e987982fbbd3");
        const QString b = QStringLiteral("b94a8fe5ccb19ba61c4c0873d391e987982fbbd3");
        QTest::addColumn<std::optional<QString>>("presented");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("served");
        QTest::newRow("same fingerprint") << std::optional(a) << a << true;
        QTest::newRow("other fingerprint") << std::optional(a) << b << false;
        QTest::newRow("no certificate") << std::optional<QString>() << a << false;
        // An empty expected fingerprint is never matched, not even by a missing certificate.
        QTest::newRow("no certificate, empty expected") << std::optional<QString>() << QString() << false;
        QTest::newRow("empty expected") << std::optional(a) << QString() << false;
        // The comparison is case-sensitive.
        QTest::newRow("upper case is another text") << std::optional(a) << a.toUpper() << false;
    }

    void rule()
    {
        QFETCH(std::optional<QString>, presented);
        QFETCH(QString, expected);
        QFETCH(bool, served);
        HttpRequest request;
        request.clientFingerprint = presented;
        QCOMPARE(clientCertificateMatches(request, expected), served);
        const auto refusal = refuseUnlessCertificateOf(request, expected);
        // A refusal is returned exactly when the request is not served.
        QCOMPARE(refusal.has_value(), !served);
        if (refusal) {
            QCOMPARE(refusal->status, 403);
            QCOMPARE(refusal->contentType, QByteArray("application/json"));
            QCOMPARE(refusal->body, QByteArray(R"({"message":"Client certificate does not match"})"));
        }
    }

    void wellFormedFingerprint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wellFormed");
        // Only this form passes; uppercase, 39 digits, non-hex and empty all fail.
        QTest::newRow("40 lower hex") << QStringLiteral("a94a8fe5ccb19ba61c4c0873d391e987982fbbd3") << true;
        QTest::newRow("upper hex") << QStringLiteral("A94A8FE5CCB19BA61C4C0873D391E987982FBBD3") << false;
        QTest::newRow("39 digits") << QStringLiteral("a94a8fe5ccb19ba61c4c0873d391e987982fbbd") << false;
        QTest::newRow("not hex") << QStringLiteral("g94a8fe5ccb19ba61c4c0873d391e987982fbbd3") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void wellFormedFingerprint()
    {
        QFETCH(QString, text);
        QFETCH(bool, wellFormed);
        QCOMPARE(isWellFormedFingerprint(text), wellFormed);
    }
};

QTEST_GUILESS_MAIN(TestCertificateRule)
#include "tst_certificate_rule.moc"
