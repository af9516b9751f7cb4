/*
 * Builds this device's identity notifier from the stored security context and lets a private key
 * that was locked at start-up become usable later in the run. securityProvider reads the context
 * once with the start-up protector snapshot, and the notifier keeps any KeyLock beside its
 * published state. unlockedState refuses to hand out the state while that lock is held.
 * retryKeyStore asks the protector source again, re-reads persistence, and clears the lock only
 * when the re-read identity has the same certificate and fingerprint as the one already published.
 */
#include "core/identity/SecurityProvider.h"

#include "core/identity/Identity.h"
#include "core/identity/KeyProtector.h"
#include "core/startup/Logging.h"
#include "core/state/CoreProviders.h"

namespace kestrine {

const Provider<KeyProtectors> keyProtectorsProvider =
    overrideOnlyProvider<KeyProtectors>("keyProtectorsProvider", "keyProtectorsProvider not initialized");

const Provider<KeyProtectorSource> keyProtectorSourceProvider =
    overrideOnlyProvider<KeyProtectorSource>("keyProtectorSourceProvider", "keyProtectorSourceProvider not initialized");

const StoredSecurityContext &SecurityNotifier::unlockedState() const
{
    // The lock is checked first because the locked state has no private key, so the TLS contexts
    // never receive an identity they cannot use.
    if (m_lock)
        throw IdentityLockedError(*m_lock);
    return state();
}

QCoro::Task<bool> SecurityNotifier::retryKeyStore()
{
    // There is nothing to retry when the key is already usable, so the answer is simply that it is
    // available.
    if (!m_lock)
        co_return true;
    Container &c = container();
    // This asks for a fresh set of protectors rather than reusing keyProtectorsProvider's start-up
    // snapshot, because the store that did not answer then may answer now.
    const KeyProtectors protectors = co_await c.read(keyProtectorSourceProvider).findProtectors();
    SecurityContextReading reading;
    try {
        // Only KeyProtectionError is caught here; an IdentityError (a missing "key", "cert" or
        // "fingerprint") propagates out of the task to the caller.
        reading = readSecurityContext(c.read(persistenceProvider), protectors);
    } catch (const KeyProtectionError &) {
        // The store answered but cannot open the key, so the key stays lost for this run. The lock
        // keeps the old protector name and gets a new reason, so keyLock() and the user's message
        // explain it.
        m_lock = KeyLock{m_lock->protectorName,
                         QStringLiteral("it answers now, but the stored key cannot be unprotected with it; the next "
                                        "start makes a new identity")};
        loggers::init.warning(QStringLiteral("The %1 answers now, but the stored private key cannot be unprotected "
                                             "with it; the next start makes a new identity")
                                  .arg(m_lock->protectorName));
        co_return false;
    }
    if (reading.lock) {
        // The fresh lock replaces the start-up one, since its reason may have changed.
        m_lock = reading.lock;
        loggers::init.warning(QStringLiteral("The %1 is still not available (%2)").arg(m_lock->protectorName, m_lock->reason));
        co_return false;
    }
    // The locked state already holds the certificate and fingerprint. A mismatch means the
    // preferences were rewritten during the run, so the lock stays and nothing is published.
    if (reading.identity.certificateHash != state().certificateHash || reading.identity.certificate != state().certificate) {
        // The preferences changed under the running program; its identity does not change mid-run.
        loggers::init.warning(QStringLiteral("The stored identity changed while the program ran; it is used at the next start"));
        co_return false;
    }
    loggers::init.info(QStringLiteral("The %1 answered: the private key is available again").arg(m_lock->protectorName));
    // The lock is cleared before the state is published, so anything that reacts to the new state
    // already finds keyLock() empty.
    m_lock.reset();
    setState(std::move(reading.identity));
    co_return true;
}

const Provider<SecurityNotifier> securityProvider{"securityProvider", [](Container &c) {
                                                      // This uses the start-up snapshot; an IdentityError
                                                      // or KeyProtectionError from the read escapes the
                                                      // factory.
                                                      SecurityContextReading reading = readSecurityContext(
                                                          c.read(persistenceProvider), c.read(keyProtectorsProvider));
                                                      return std::make_shared<SecurityNotifier>(
                                                          c, std::move(reading.identity), std::move(reading.lock));
                                                  }};

} // namespace kestrine
