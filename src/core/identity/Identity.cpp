#include "core/identity/Identity.h"

#include "core/identity/KeyProtector.h"
#include "core/identity/StoredKey.h"
#include "core/prefs/PersistenceService.h"
#include "core/startup/Logging.h"

#include <QCryptographicHash>
#include <QStringList>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>

namespace kestrine {

namespace {

template <class T, void (*Free)(T *)> struct Deleter {
    void operator()(T *p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using ReqPtr = std::unique_ptr<X509_REQ, Deleter<X509_REQ, X509_REQ_free>>;
using NamePtr = std::unique_ptr<X509_NAME, Deleter<X509_NAME, X509_NAME_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// OpenSSL's reason for the last failure (never key text: reasons are fixed strings), queue cleared.
QString lastOpenSslReason()
{
    const unsigned long code = ERR_peek_last_error();
    QString reason;
    if (code != 0) {
        const char *text = ERR_reason_error_string(code);
        reason = text ? QString::fromLatin1(text) : QStringLiteral("code %1").arg(code);
    }
    ERR_clear_error();
    return reason;
}

[[noreturn]] void fail(const char *step)
{
    const QString reason = lastOpenSslReason();
    QString message = QStringLiteral("Making the device identity failed: %1").arg(QLatin1String(step));
    if (!reason.isEmpty())
        message += QStringLiteral(" (%1)").arg(reason);
    throw IdentityError(message.toStdString());
}

void check(int result, const char *step)
{
    if (result <= 0)
        fail(step);
}

// CN "Kestrine"; O, OU, L, ST and C present with empty values. OpenSSL refuses empty texts through
// MBSTRING_UTF8 ("string too short"); an explicit string type with length 0 is accepted.
NamePtr identityName()
{
    NamePtr name(X509_NAME_new());
    if (!name)
        fail("name");
    const QByteArray cn = kIdentityCommonName.toUtf8();
    check(X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char *>(cn.constData()), int(cn.size()), -1, 0),
          "common name");
    static const unsigned char empty[] = "";
    for (const char *field : {"O", "OU", "L", "ST"})
        check(X509_NAME_add_entry_by_txt(name.get(), field, V_ASN1_UTF8STRING, empty, 0, -1, 0), field);
    check(X509_NAME_add_entry_by_txt(name.get(), "C", V_ASN1_PRINTABLESTRING, empty, 0, -1, 0), "C");
    return name;
}

QString pemLayout(const QString &body, const QString &begin, const QString &end, const QString &joiner)
{
    QStringList pieces;
    for (qsizetype i = 0; i < body.size(); i += 64)
        pieces << body.mid(i, 64);
    return begin + QLatin1Char('\n') + pieces.join(joiner) + QLatin1Char('\n') + end;
}

// PKCS#1 PEM of the key ("-----BEGIN RSA PRIVATE KEY-----"), its body kept; the buffer is wiped.
QString privateKeyBody(EVP_PKEY *key)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        fail("key buffer");
    check(PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr),
          "key encoding");
    BUF_MEM *buffer = nullptr;
    BIO_get_mem_ptr(bio.get(), &buffer);
    QString body = stripPemMarkers(QString::fromLatin1(buffer->data, qsizetype(buffer->length)));
    OPENSSL_cleanse(buffer->data, buffer->length);
    return body;
}

QByteArray decodeBody(const QString &pemOrBody, const char *what)
{
    const QString body = stripPemMarkers(pemOrBody);
    if (body.isEmpty())
        throw IdentityError(QStringLiteral("The %1 is empty").arg(QLatin1String(what)).toStdString());
    auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw IdentityError(QStringLiteral("The %1 is not valid Base64").arg(QLatin1String(what)).toStdString());
    return decoded.decoded;
}

// Whether the plain key body is an RSA key that belongs to the certificate body. Parse errors
// are swallowed: their texts are not needed and must not travel.
bool keyMatchesCertificate(const QString &keyBody, const QString &certBody)
{
    bool matches = false;
    try {
        QByteArray keyDer = decodeBody(keyBody, "private key");
        const QByteArray certDer = decodeBody(certBody, "certificate");
        const auto *keyData = reinterpret_cast<const unsigned char *>(keyDer.constData());
        PkeyPtr key(d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &keyData, long(keyDer.size())));
        OPENSSL_cleanse(keyDer.data(), size_t(keyDer.size()));
        const auto *certData = reinterpret_cast<const unsigned char *>(certDer.constData());
        X509Ptr cert(d2i_X509(nullptr, &certData, long(certDer.size())));
        matches = key && cert && X509_check_private_key(cert.get(), key.get()) == 1;
    } catch (const IdentityError &) {
        matches = false;
    }
    ERR_clear_error();
    return matches;
}

// The protector that protects new keys: the first that answered.
KeyProtector &preferredProtector(const KeyProtectors &protectors)
{
    if (protectors.available.empty())
        throw IdentityError("No key store answered to protect the private key");
    return *protectors.available.front();
}

void writeIdentity(PersistenceService &persistence, KeyProtector &protector, const StoredSecurityContext &identity)
{
    auto &store = persistence.store();
    store.setString(prefkeys::key, protector.protect(identity.privateKey));
    store.setString(prefkeys::cert, identity.certificate);
    store.setString(prefkeys::fingerprint, identity.certificateHash);
}

} // namespace

StoredSecurityContext generateIdentity()
{
    ERR_clear_error();
    PkeyPtr key(EVP_RSA_gen(2048)); // public exponent 65537
    if (!key)
        fail("key pair");

    // The signing request first; the certificate takes subject, key and algorithm from it.
    ReqPtr request(X509_REQ_new());
    if (!request)
        fail("request");
    check(X509_REQ_set_version(request.get(), 0), "request version");
    NamePtr name = identityName();
    check(X509_REQ_set_subject_name(request.get(), name.get()), "request subject");
    check(X509_REQ_set_pubkey(request.get(), key.get()), "request key");
    check(X509_REQ_sign(request.get(), key.get(), EVP_sha256()), "request signature");

    X509Ptr cert(X509_new());
    if (!cert)
        fail("certificate");
    check(X509_set_version(cert.get(), 2), "version"); // v3
    check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1), "serial");
    const X509_NAME *subject = X509_REQ_get_subject_name(request.get());
    check(X509_set_subject_name(cert.get(), subject), "subject");
    check(X509_set_issuer_name(cert.get(), subject), "issuer");
    time_t now = std::time(nullptr);
    if (!X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, 0, &now))
        fail("not before");
    if (!X509_time_adj_ex(X509_getm_notAfter(cert.get()), kCertificateValidityDays, 0, &now))
        fail("not after");
    check(X509_set_pubkey(cert.get(), X509_REQ_get0_pubkey(request.get())), "public key");
    check(X509_sign(cert.get(), key.get(), EVP_sha256()), "signature");

    unsigned char *der = nullptr;
    const int derLength = i2d_X509(cert.get(), &der);
    if (derLength <= 0)
        fail("certificate encoding");
    const QByteArray certDer(reinterpret_cast<const char *>(der), derLength);
    OPENSSL_free(der);

    const QString certificatePem = encodeCertificatePem(QString::fromLatin1(certDer.toBase64()));
    StoredSecurityContext identity;
    identity.certificateHash = certificateFingerprint(certificatePem);
    identity.privateKey = privateKeyBody(key.get());
    identity.certificate = stripPemMarkers(certificatePem);
    return identity;
}

QString stripPemMarkers(const QString &pem)
{
    QString text = pem;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString body;
    body.reserve(text.size());
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1String("-----")))
            body += line;
    }
    return body;
}

QString encodeCertificatePem(const QString &body)
{
    return pemLayout(body, QStringLiteral("-----BEGIN CERTIFICATE-----"), QStringLiteral("-----END CERTIFICATE-----"),
                     QStringLiteral("\r\n"));
}

QString encodeRsaPrivateKeyPem(const QString &body)
{
    return pemLayout(body, QStringLiteral("-----BEGIN RSA PRIVATE KEY-----"),
                     QStringLiteral("-----END RSA PRIVATE KEY-----"), QStringLiteral("\n"));
}

QString certificateFingerprint(const QString &pemOrBody)
{
    const QByteArray der = decodeBody(pemOrBody, "certificate");
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex());
}

std::optional<KeyLock> ensureIdentity(PersistenceService &persistence, const KeyProtectors &protectors)
{
    auto &store = persistence.store();
    const auto key = store.getString(prefkeys::key);
    const auto cert = store.getString(prefkeys::cert);
    const auto fingerprint = store.getString(prefkeys::fingerprint);

    const auto regenerate = [&] { writeIdentity(persistence, preferredProtector(protectors), generateIdentity()); };

    if (!key || !cert || !fingerprint || key->isEmpty() || cert->isEmpty() || fingerprint->isEmpty()) {
        if (key || cert || fingerprint)
            loggers::init.warning(QStringLiteral("The stored identity is incomplete; a new identity is made"));
        else
            loggers::init.info(QStringLiteral("Making the device identity"));
        regenerate();
        return std::nullopt;
    }

    const OpenedKey opened = openStoredKey(*key, protectors);
    if (opened.outcome == OpenedKey::Outcome::locked) {
        // Nothing is written: the key, the certificate and the fingerprint wait for their store.
        loggers::init.warning(QStringLiteral("The stored private key was protected by the %1, which is not available "
                                             "(%2): the identity is kept as it is and the server stays stopped until "
                                             "it answers")
                                  .arg(opened.lock->protectorName, opened.lock->reason));
        return opened.lock;
    }
    if (opened.outcome == OpenedKey::Outcome::unreadable) {
        loggers::init.warning(
            QStringLiteral("The stored private key cannot be unprotected with the %1 (preferences copied from another "
                           "user or machine, or damaged); a new identity is made")
                .arg(opened.failedWith));
        regenerate();
        return std::nullopt;
    }

    if (!keyMatchesCertificate(opened.plainBody, *cert)) {
        loggers::init.warning(QStringLiteral(
            "The stored private key or certificate cannot be read, or they do not belong together; a new identity is made"));
        regenerate();
        return std::nullopt;
    }

    if (!opened.protector) {
        KeyProtector &protector = preferredProtector(protectors);
        store.setString(prefkeys::key, protector.protect(opened.plainBody));
        loggers::init.info(QStringLiteral("The stored private key is now protected with the %1").arg(protector.name()));
    } else if (!KeyProtector::labelOf(*key)) {
        // An older blob: written again by the protector that opened it, now saying which one it is.
        store.setString(prefkeys::key, opened.protector->protect(opened.plainBody));
        loggers::init.info(
            QStringLiteral("The stored private key now names its protection, the %1").arg(opened.protector->name()));
    }

    const QString computed = certificateFingerprint(*cert); // readable: checked just above
    if (computed != *fingerprint) {
        loggers::init.warning(
            QStringLiteral("The stored fingerprint does not match the certificate; it is recomputed as %1").arg(computed));
        store.setString(prefkeys::fingerprint, computed);
    }
    return std::nullopt;
}

SecurityContextReading readSecurityContext(const PersistenceService &persistence, const KeyProtectors &protectors)
{
    const auto &store = persistence.store();
    const auto require = [&store](const QString &name) {
        auto value = store.getString(name);
        if (!value)
            throw IdentityError(QStringLiteral("The preference \"%1\" is missing").arg(name).toStdString());
        return *value;
    };
    SecurityContextReading reading;
    const QString storedKey = require(prefkeys::key);
    reading.identity.certificate = require(prefkeys::cert);
    reading.identity.certificateHash = require(prefkeys::fingerprint);
    OpenedKey opened = openStoredKey(storedKey, protectors);
    switch (opened.outcome) {
    case OpenedKey::Outcome::opened:
        reading.identity.privateKey = std::move(opened.plainBody);
        break;
    case OpenedKey::Outcome::locked:
        reading.lock = opened.lock;
        break;
    case OpenedKey::Outcome::unreadable:
        throw KeyProtectionError("The stored private key cannot be unprotected");
    }
    return reading;
}

} // namespace kestrine
