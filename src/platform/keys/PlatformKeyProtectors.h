#pragma once

#include "core/identity/KeyProtector.h"
#include "platform/keys/SecretServiceKeyProtector.h"

#include <functional>
#include <memory>

namespace kestrine {

class FileKeyProtector;

// The key stores of this desktop: the Secret Service when it answers within its bound, then the
// 0600 wrapping-key file beside the preferences, which is always there. The Secret Service, when it
// answers, protects new keys; the file still reads the keys it protected.
class PlatformKeyProtectors : public KeyProtectorSource {
public:
    using AskSecretService = std::function<QCoro::Task<SecretServiceAnswer>()>;

    // `askSecretService` is the probe (tests replace it).
    PlatformKeyProtectors(const QString &appDataPath, AskSecretService askSecretService);
    ~PlatformKeyProtectors() override;

    // The real one: the Secret Service through a lookup of its own, whose request still waiting is
    // cancelled when this is destroyed.
    static std::shared_ptr<PlatformKeyProtectors> forDesktop(const QString &appDataPath);

    QCoro::Task<KeyProtectors> findProtectors() override;

private:
    AskSecretService m_askSecretService;
    // One for the whole run, so it reads its file and warns once.
    std::shared_ptr<FileKeyProtector> m_file;
    std::unique_ptr<SecretServiceKeyLookup> m_lookup;
};

} // namespace kestrine
