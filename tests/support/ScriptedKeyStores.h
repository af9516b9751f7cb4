#pragma once

// A desktop's key stores as a test scripts them: a keyring that is away or back, over a file store
// that always answers, and preferences whose key the keyring protected.

#include "core/identity/KeyProtector.h"
#include "core/prefs/PersistenceService.h"
#include "core/records/Records.h"
#include "platform/keys/KeyProtector.h"

#include <QTemporaryDir>

#include <memory>

namespace kestrine::test {

inline const QString kKeyringId = QStringLiteral("secret-service");
inline const QString kKeyringName = QStringLiteral("Secret Service");
inline const QString kKeyringAwayReason = QStringLiteral("the Secret Service did not answer within 10 s");

// Answers with what the test says the desktop offers now; counts the questions.
class ScriptedKeyStores : public KeyProtectorSource {
public:
    KeyProtectors answer;
    int asked = 0;
    QCoro::Task<KeyProtectors> findProtectors() override
    {
        ++asked;
        co_return answer;
    }
};

inline std::shared_ptr<KeyProtector> keyringProtector()
{
    return std::make_shared<FixedKeyProtector>(randomWrappingKey(), kKeyringId, kKeyringName);
}

inline std::shared_ptr<KeyProtector> fileProtector()
{
    return std::make_shared<FixedKeyProtector>(randomWrappingKey(), QStringLiteral("file"),
                                               QStringLiteral("wrapping-key file"));
}

inline KeyProtectors keyringAway(std::shared_ptr<KeyProtector> file)
{
    KeyProtectors protectors;
    protectors.available.push_back(std::move(file));
    protectors.unavailable.push_back(UnavailableKeyProtector{kKeyringId, kKeyringName, kKeyringAwayReason});
    return protectors;
}

inline KeyProtectors keyringBack(std::shared_ptr<KeyProtector> keyring, std::shared_ptr<KeyProtector> file)
{
    KeyProtectors protectors;
    protectors.available.push_back(std::move(keyring));
    protectors.available.push_back(std::move(file));
    return protectors;
}

// Writes `identity` into the preferences with its key protected by `keyring`.
inline void storeProtectedBy(PersistenceService &persistence, KeyProtector &keyring, const StoredSecurityContext &identity)
{
    persistence.store().setString(prefkeys::key, keyring.protect(identity.privateKey));
    persistence.store().setString(prefkeys::cert, identity.certificate);
    persistence.store().setString(prefkeys::fingerprint, identity.certificateHash);
}

// Preferences in `dir` whose identity's key `keyring` protected.
inline std::shared_ptr<PersistenceService> preferencesProtectedBy(const QTemporaryDir &dir, KeyProtector &keyring,
                                                                  const StoredSecurityContext &identity)
{
    auto persistence =
        std::make_shared<PersistenceService>(PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json"))));
    storeProtectedBy(*persistence, keyring, identity);
    return persistence;
}

} // namespace kestrine::test
