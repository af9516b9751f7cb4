#pragma once

#include "core/state/Stopping.h"
#include "platform/keys/KeyProtector.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

namespace kestrine {

// The schema name and attribute under which the wrapping key is stored.
inline constexpr const char *kSecretSchemaName = "org.kestrine.Kestrine.IdentityKeyWrapping";
inline constexpr const char *kSecretPurposeAttribute = "purpose";
inline constexpr const char *kSecretPurposeValue = "identity-key-wrapping";

// The label of the blobs it protects, and its name for the log and the user.
inline const QString kSecretServiceProtectorId = QStringLiteral("secret-service");
inline const QString kSecretServiceProtectorName = QStringLiteral("Secret Service");

// How long start-up (and a retry) waits for the Secret Service, bus activation and a keyring
// prompt included: long enough for a user to type the keyring's password, short enough that a
// keyring nobody answers does not keep the program from its window.
inline constexpr std::chrono::milliseconds kSecretServiceBound{10'000};

// What the Secret Service answered: the protector over the wrapping key it keeps for us, or none
// and why (never any secret in the reason).
struct SecretServiceAnswer {
    std::shared_ptr<KeyProtector> protector;
    QString reason;
};

// Asks the user's keyring (the Secret Service on the session bus, through libsecret) for this
// program's wrapping key, and makes one (32 random bytes, default collection) when the keyring
// holds none. A keyring that holds the item but stays locked gives no protector: the item is
// never replaced then, as blobs made with it would be lost.
//
// libsecret's calls block, and a keyring prompt waits for the user, so every request runs on a
// worker thread of its own and the caller waits at most `bound`; past it, or when this object is
// destroyed, the request is cancelled and its late answer dropped. Never starts a bus of its own
// (no D-Bus autolaunch).
class SecretServiceKeyLookup {
public:
    explicit SecretServiceKeyLookup(std::chrono::milliseconds bound = kSecretServiceBound);
    ~SecretServiceKeyLookup();
    SecretServiceKeyLookup(const SecretServiceKeyLookup &) = delete;
    SecretServiceKeyLookup &operator=(const SecretServiceKeyLookup &) = delete;

    QCoro::Task<SecretServiceAnswer> find();

private:
    struct Request;
    std::chrono::milliseconds m_bound;
    StopSource m_stop;
    std::vector<std::weak_ptr<Request>> m_requests;
};

} // namespace kestrine
