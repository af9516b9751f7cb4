#pragma once

#include "core/identity/StoredKey.h"
#include "core/records/Records.h"
#include "core/state/Container.h"

#include <optional>

namespace kestrine {

// Start-up overrides: the key protectors found at start-up, and where to look for them again.
extern const Provider<KeyProtectors> keyProtectorsProvider;
extern const Provider<KeyProtectorSource> keyProtectorSourceProvider;

// This device's identity. It never changes during a run, except once: a private key whose key
// store did not answer at start-up (keyLock) becomes usable when that store answers a retry.
// While locked, the state holds the certificate and the fingerprint and no private key.
// Its initial state is readSecurityContext(persistence, key protectors).
class SecurityNotifier : public ReduxNotifier<StoredSecurityContext> {
    Q_OBJECT
public:
    SecurityNotifier(Container &container, StoredSecurityContext initial, std::optional<KeyLock> lock = std::nullopt)
        : ReduxNotifier<StoredSecurityContext>(container, std::move(initial)), m_lock(std::move(lock))
    {
    }

    // Why the private key cannot be used now, or none.
    const std::optional<KeyLock> &keyLock() const { return m_lock; }

    // The identity with its private key, for the TLS contexts. Throws IdentityLockedError while
    // the key is locked.
    const StoredSecurityContext &unlockedState() const;

    // While locked: asks the key stores again (keyProtectorSourceProvider, bounded) and, when the
    // one that protected the key answers and opens it, publishes the identity with its key. True
    // when the key is usable afterwards. A key that its store answers for but cannot open stays
    // locked for this run (the next start makes a new identity), logged at WARNING.
    QCoro::Task<bool> retryKeyStore();

private:
    std::optional<KeyLock> m_lock;
};

extern const Provider<SecurityNotifier> securityProvider;

} // namespace kestrine
