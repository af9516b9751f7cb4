// How the identity is made and encoded. The facts about the certificate are checked
// with the real openssl command line, not with our own decoder.

#include "support/TestIdentity.h"

#include "core/records/Codecs.h"
#include "core/identity/Identity.h"
#include "network/http/TlsConfig.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QSslKey>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

const QRegularExpression kFingerprintPattern(QStringLiteral("^[0-9a-f]{40}$"));

QString certificatePem() { return encodeCertificatePem(ownIdentity().certificate); }

QDateTime opensslDate(const QString &line)
{
    // "notBefore=Jan  1 00:00:00 2025 GMT"
    const QString value = line.section(QLatin1Char('='), 1).simplified();
    return QLocale::c().toDateTime(value, QStringLiteral("MMM d HH:mm:ss yyyy 'GMT'")).toUTC();
}

} // namespace

class TestIdentity : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The common name is the product title whatever the locale at the first start.
        QLocale::setDefault(QLocale(QStringLiteral("de")));
        QVERIFY(!ownIdentity().certificate.isEmpty());
        QLocale::setDefault(QLocale::c());
    }

    void fingerprintMatchesOpensslAndQt()
    {
        const auto &id = ownIdentity();
        QVERIFY(kFingerprintPattern.match(id.certificateHash).hasMatch());
        QCOMPARE(opensslFingerprint(certificatePem()), id.certificateHash);
        QCOMPARE(certificateFingerprint(certificatePem()), id.certificateHash);
        QCOMPARE(certificateFingerprint(id.certificate), id.certificateHash);
        const QSslCertificate qt(certificatePem().toLatin1(), QSsl::Pem);
        QVERIFY(!qt.isNull());
        QCOMPARE(QString::fromLatin1(qt.digest(QCryptographicHash::Sha1).toHex()), id.certificateHash);
        QCOMPARE(fingerprintOf(qt), id.certificateHash);
    }

    void certificateAsOpensslReadsIt()
    {
        const QString text = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-text")},
                                        certificatePem().toLatin1());
        QVERIFY2(text.contains(QLatin1String("Version: 3 (0x2)")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Serial Number: 1 (0x1)")), qPrintable(text));
        QCOMPARE(text.count(QLatin1String("Signature Algorithm: sha256WithRSAEncryption")), 2);
        QVERIFY2(text.contains(QLatin1String("Issuer: CN = Kestrine, O = , OU = , L = , ST = , C = \n")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Subject: CN = Kestrine, O = , OU = , L = , ST = , C = \n")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Public-Key: (2048 bit)")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Exponent: 65537 (0x10001)")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("X509v3")), qPrintable(text)); // no extensions

        // The empty fields are present, with the string types OpenSSL needs for empty values.
        const QString rfc = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-subject"),
                                        QStringLiteral("-nameopt"), QStringLiteral("RFC2253")},
                                       certificatePem().toLatin1());
        QCOMPARE(rfc.trimmed(), QStringLiteral("subject=C=,ST=,L=,OU=,O=,CN=Kestrine"));
    }

    void validityIsExactly15330Days()
    {
        const QString dates = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-dates")},
                                         certificatePem().toLatin1());
        const QStringList lines = dates.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        const QDateTime notBefore = opensslDate(lines[0]);
        const QDateTime notAfter = opensslDate(lines[1]);
        QVERIFY2(notBefore.isValid() && notAfter.isValid(), qPrintable(dates));
        QCOMPARE(notBefore.secsTo(notAfter), qint64(15330) * 86400);
        QVERIFY(qAbs(notBefore.secsTo(QDateTime::currentDateTimeUtc())) < 600);

        const QSslCertificate qt(certificatePem().toLatin1(), QSsl::Pem);
        QCOMPARE(qt.effectiveDate().secsTo(qt.expiryDate()), qint64(15330) * 86400);
        QCOMPARE(qt.subjectInfo(QSslCertificate::CommonName), QStringList{QStringLiteral("Kestrine")});
        QCOMPARE(qt.version(), QByteArray("3"));
        QCOMPARE(qt.serialNumber(), QByteArray("01"));
        QVERIFY(qt.isSelfSigned());
        QVERIFY(qt.extensions().isEmpty());
    }

    void privateKeyIsPkcs1Rsa2048()
    {
        const QString pem = encodeRsaPrivateKeyPem(ownIdentity().privateKey);
        QVERIFY(pem.startsWith(QLatin1String("-----BEGIN RSA PRIVATE KEY-----\n")));
        const QString check =
            runOpenssl({QStringLiteral("rsa"), QStringLiteral("-check"), QStringLiteral("-noout")}, pem.toLatin1());
        QVERIFY2(check.contains(QLatin1String("RSA key ok")), qPrintable(check));
        // RSAPrivateKey: SEQUENCE of version 0 and eight integers.
        const QString asn1 = runOpenssl({QStringLiteral("asn1parse")}, pem.toLatin1());
        const QStringList lines = asn1.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 10);
        QVERIFY(lines[0].contains(QLatin1String("cons: SEQUENCE")));
        QVERIFY(lines[1].contains(QLatin1String("prim: INTEGER           :00")));
        QVERIFY(lines[3].contains(QLatin1String("prim: INTEGER           :010001")));
        for (int i = 1; i < 10; ++i)
            QVERIFY(lines[i].contains(QLatin1String("prim: INTEGER")));

        const QSslKey key(pem.toLatin1(), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
        QVERIFY(!key.isNull());
        QCOMPARE(key.length(), 2048);
        // The key belongs to the certificate.
        const QString modulusKey = runOpenssl({QStringLiteral("rsa"), QStringLiteral("-noout"), QStringLiteral("-modulus")},
                                              pem.toLatin1());
        const QString modulusCert = runOpenssl(
            {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-modulus")}, certificatePem().toLatin1());
        QCOMPARE(modulusKey, modulusCert);
    }

    void pemLayouts()
    {
        const QString pem = certificatePem();
        QVERIFY(pem.startsWith(QLatin1String("-----BEGIN CERTIFICATE-----\n")));
        QVERIFY(pem.endsWith(QLatin1String("\n-----END CERTIFICATE-----")));
        const QString inner = pem.section(QLatin1Char('\n'), 1, -2);
        const QStringList lines = inner.split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() > 1);
        for (int i = 0; i < lines.size() - 1; ++i)
            QCOMPARE(lines[i].size(), 64);
        QVERIFY(lines.last().size() <= 64 && !lines.last().isEmpty());
        QCOMPARE(encodeCertificatePem(stripPemMarkers(pem)), pem);

        const QString keyPem = encodeRsaPrivateKeyPem(ownIdentity().privateKey);
        QVERIFY(keyPem.endsWith(QLatin1String("\n-----END RSA PRIVATE KEY-----")));
        QVERIFY(!keyPem.contains(QLatin1Char('\r')));
        QCOMPARE(stripPemMarkers(keyPem), ownIdentity().privateKey);

        const QString body64(64, QLatin1Char('A'));
        QCOMPARE(encodeCertificatePem(body64),
                 QStringLiteral("-----BEGIN CERTIFICATE-----\n") + body64 + QStringLiteral("\n-----END CERTIFICATE-----"));
        QCOMPARE(encodeRsaPrivateKeyPem(body64 + QStringLiteral("BB")),
                 QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\n") + body64 +
                     QStringLiteral("\nBB\n-----END RSA PRIVATE KEY-----"));
    }

    void stripPemMarkersRules()
    {
        QCOMPARE(stripPemMarkers(QStringLiteral("-----BEGIN X-----\r\nAB\r\n\r\nCD\n-----END X-----\n")),
                 QStringLiteral("ABCD"));
        QCOMPARE(stripPemMarkers(QStringLiteral("ABCD")), QStringLiteral("ABCD"));
        QCOMPARE(stripPemMarkers(QString()), QString());
    }

    void fingerprintOfSmallInputs()
    {
        // "AA==" is one byte 0x00: Base64 padding must not count as data.
        QCOMPARE(certificateFingerprint(QStringLiteral("AA==")), QStringLiteral("5ba93c9db0cff93f52b521d7420e43f6eda2784f"));
        QVERIFY_THROWS_EXCEPTION(IdentityError, certificateFingerprint(QStringLiteral("not base64!")));
        QVERIFY_THROWS_EXCEPTION(IdentityError, certificateFingerprint(QString()));
        QCOMPARE(fingerprintOf(QSslCertificate()), QString());
    }

    void twoIdentitiesDiffer()
    {
        const auto &a = ownIdentity();
        const auto &b = peerIdentity();
        QVERIFY(kFingerprintPattern.match(b.certificateHash).hasMatch());
        QVERIFY(a.certificateHash != b.certificateHash);
        QVERIFY(a.privateKey != b.privateKey);
    }

    void textFormRedactsThePrivateKey()
    {
        const QString text = toText(ownIdentity());
        QVERIFY(text.contains(ownIdentity().certificateHash));
        QVERIFY(holdsNoPrivateKey(text, ownIdentity().privateKey));
    }

    void loadErrorsCarryNoKeyText()
    {
        StoredSecurityContext broken = ownIdentity();
        broken.privateKey = broken.privateKey.left(400) + QStringLiteral("@@") + broken.privateKey.mid(400);
        try {
            (void)serverTlsConfiguration(broken);
            QFAIL("a damaged key was loaded");
        } catch (const IdentityError &e) {
            QVERIFY(holdsNoPrivateKey(QString::fromUtf8(e.what()), ownIdentity().privateKey));
        }
        broken = ownIdentity();
        broken.certificate = QStringLiteral("AAAA");
        QVERIFY_THROWS_EXCEPTION(IdentityError, clientTlsConfiguration(broken));
    }

    void tlsConfigurationsHoldTheIdentity()
    {
        const auto &id = ownIdentity();
        for (const QSslConfiguration &c : {serverTlsConfiguration(id), clientTlsConfiguration(id)}) {
            QCOMPARE(fingerprintOf(c.localCertificate()), id.certificateHash);
            QVERIFY(!c.privateKey().isNull());
            QVERIFY(c.caCertificates().isEmpty());
            QCOMPARE(c.peerVerifyMode(), QSslSocket::QueryPeer);
        }
    }
};

QTEST_GUILESS_MAIN(TestIdentity)
#include "tst_identity.moc"
