#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrine {

// A stored key that cannot be unprotected, or a protection that failed. Its text never carries the
// key, the wrapping key or the stored blob.
class KeyProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Protects the private key's PEM body for the signed-in user. The identity store uses it through
// this interface; the platform layer implements it and the composition root chooses one.
//
// The stored text says which protector made it: "k2:" + id() + ":" + base64(nonce ‖ AES-256-GCM
// ciphertext ‖ tag), the label bound into the tag. Blobs of the first format, "k1:" + base64(…),
// do not say it: any protector may have made them.
class KeyProtector {
public:
    virtual ~KeyProtector() = default;

    // A labelled blob, with a fresh random 12-byte nonce per call.
    virtual QString protect(const QString &plainBody) = 0;
    // The plain body of a blob labelled with this protector's id, or of an unlabelled "k1:" blob
    // that this protector made. A text that is neither "k1:" nor "k2:" is a legacy plain body and
    // comes back as it is (the caller writes it back protected). Throws KeyProtectionError when it
    // cannot be unprotected (another protector's label, another user's or machine's blob, tampered
    // or damaged text). Never makes a wrapping key of its own to try.
    virtual QString unprotect(const QString &stored) = 0;
    // Which protection this is, for log lines and the user ("Secret Service", "wrapping-key file").
    virtual QString name() const = 0;
    // The label it writes into its blobs ("secret-service", "file"); stable across versions.
    virtual QString id() const = 0;

    static bool isProtected(const QString &stored)
    {
        return stored.startsWith(QLatin1String("k1:")) || stored.startsWith(QLatin1String("k2:"));
    }
    // The id in a "k2:<id>:" blob; none for a "k1:" blob and for a plain body.
    static std::optional<QString> labelOf(const QString &stored)
    {
        if (!stored.startsWith(QLatin1String("k2:")))
            return std::nullopt;
        const qsizetype end = stored.indexOf(QLatin1Char(':'), 3);
        if (end < 0)
            return QString();
        return stored.mid(3, end - 3);
    }
};

// A protector that did not answer this time (a keyring that is locked, away or silent).
struct UnavailableKeyProtector {
    QString id;
    QString name;
    // Why, in words for the log and the user; never a secret.
    QString reason;
    bool operator==(const UnavailableKeyProtector &) const = default;
};

// The protectors found at one moment: those that answered, in order of preference (the first
// protects new keys), and those that did not.
struct KeyProtectors {
    std::vector<std::shared_ptr<KeyProtector>> available;
    std::vector<UnavailableKeyProtector> unavailable;

    std::shared_ptr<KeyProtector> byId(const QString &id) const
    {
        for (const auto &protector : available)
            if (protector->id() == id)
                return protector;
        return nullptr;
    }
};

// Where the protectors come from; asked at start-up and again when the one that wrapped the stored
// key did not answer. Every answer is bounded: a keyring that never answers is reported unavailable.
class KeyProtectorSource {
public:
    virtual ~KeyProtectorSource() = default;
    virtual QCoro::Task<KeyProtectors> findProtectors() = 0;
};

} // namespace kestrine
