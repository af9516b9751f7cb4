#pragma once

#include <QString>

#include <stdexcept>

namespace kestrine {

// A stored key that cannot be unprotected, or a protection that failed. Its text never carries the
// key, the wrapping key or the stored blob.
class KeyProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Protects the private key's PEM body for the signed-in user. The identity store uses it through
// this interface; the platform layer implements it and the composition root chooses one.
class KeyProtector {
public:
    virtual ~KeyProtector() = default;

    // "k1:" + base64(nonce ‖ AES-256-GCM ciphertext ‖ tag), a fresh random 12-byte nonce per call.
    virtual QString protect(const QString &plainBody) = 0;
    // The plain body. A text without the "k1:" prefix is a legacy plain body and comes back as it
    // is (the caller writes it back protected). Throws KeyProtectionError when it cannot be
    // unprotected (another user's or machine's blob, tampered or damaged text).
    virtual QString unprotect(const QString &stored) = 0;
    // Which protection this is, for log lines ("Secret Service", "wrapping-key file").
    virtual QString name() const = 0;

    static bool isProtected(const QString &stored) { return stored.startsWith(QLatin1String("k1:")); }
};

} // namespace kestrine
