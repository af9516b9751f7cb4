#pragma once

#include "core/identity/StoredKey.h"
#include "core/records/Records.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace kestrine {

class PersistenceService;

// The certificate's common name: the product title `appTitle`, the same in every locale.
inline const QString kIdentityCommonName = QStringLiteral("Kestrine");
inline constexpr int kCertificateValidityDays = 15330;

// A failure to make, read or decode the identity. Its text never carries key material.
class IdentityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The private key is wanted while its key store does not answer (KeyLock). Its text is the lock's
// message for the user.
class IdentityLockedError : public IdentityError {
public:
    explicit IdentityLockedError(KeyLock lock) : IdentityError(lock.message().toStdString()), m_lock(std::move(lock)) {}
    const KeyLock &lock() const { return m_lock; }

private:
    KeyLock m_lock;
};

// Makes a new RSA-2048 key (e = 65537) and a self-signed X.509 v3 certificate for it: serial 1,
// sha256WithRSAEncryption, subject = issuer = CN "Kestrine" with O, OU, L, ST and C present and
// empty, valid from now for 15330 days, no extensions. A PKCS#10 request with the same subject,
// key and algorithm is signed first. privateKey is the PKCS#1 PEM body, certificate the PEM body,
// certificateHash the fingerprint. Takes 0.15-0.6 s.
StoredSecurityContext generateIdentity();

// CRLF → LF; split at LF; keep the lines that are not empty and do not begin with "-----"; join
// them with nothing.
QString stripPemMarkers(const QString &pem);

// "-----BEGIN CERTIFICATE-----\n" + 64-character lines joined by "\r\n" + "\n-----END CERTIFICATE-----",
// no final line ending.
QString encodeCertificatePem(const QString &body);

// The same with the RSA PRIVATE KEY markers and the lines joined by "\n".
QString encodeRsaPrivateKeyPem(const QString &body);

// Lower-case hex SHA-1 (40 digits) of the certificate's DER bytes; accepts the PEM text or the body
// alone. Throws IdentityError when the text is empty or not valid Base64.
QString certificateFingerprint(const QString &pemOrBody);

// Run by initPersistence (PersistenceHooks::ensureIdentity). Makes a new identity and writes "key"
// (protected by the first protector that answered), "cert" and "fingerprint", in this order, when
// any of the three is missing or empty, when no protector here can open "key" (a store copied from
// another user or machine, a tampered blob), or when the key or the certificate cannot be read or
// do not belong together; WARNING without any secret in the latter cases. A plain (legacy) key body
// is written back protected, an unlabelled "k1:" blob written again with its protector's label. A
// "fingerprint" that disagrees with "cert" is recomputed and written back, with a WARNING.
// When the protector that made "key" does not answer now, nothing is written, a WARNING names it
// and why, and the lock is returned: the identity waits for that store.
std::optional<KeyLock> ensureIdentity(PersistenceService &persistence, const KeyProtectors &protectors);

struct SecurityContextReading {
    // Without its private key while locked.
    StoredSecurityContext identity;
    std::optional<KeyLock> lock;
};

// "key" (opened), "cert" and "fingerprint"; each must be present, else IdentityError. A key that no
// protector here can open throws KeyProtectionError; one whose protector does not answer comes back
// locked.
SecurityContextReading readSecurityContext(const PersistenceService &persistence, const KeyProtectors &protectors);

} // namespace kestrine
