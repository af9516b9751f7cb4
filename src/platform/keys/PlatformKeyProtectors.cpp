/*
 * Gathers this desktop's key protectors on each query. It awaits the injected Secret Service
 * probe, records the service as available or unavailable with its reason, then always appends the
 * one file protector. forDesktop wires the probe to a SecretServiceKeyLookup owned by the returned
 * object.
 */
#include "platform/keys/PlatformKeyProtectors.h"

#include "platform/keys/FileKeyProtector.h"

#include "core/startup/Logging.h"

namespace kestrine {

PlatformKeyProtectors::PlatformKeyProtectors(const QString &appDataPath, AskSecretService askSecretService)
    : m_askSecretService(std::move(askSecretService)),
      m_file(std::make_shared<FileKeyProtector>(wrappingKeyFilePath(appDataPath)))
{
}

PlatformKeyProtectors::~PlatformKeyProtectors() = default;

std::shared_ptr<PlatformKeyProtectors> PlatformKeyProtectors::forDesktop(const QString &appDataPath)
{
    auto lookup = std::make_unique<SecretServiceKeyLookup>();
    SecretServiceKeyLookup *asked = lookup.get();
    // The raw pointer stays valid because m_lookup, set just below, owns the lookup for as long as
    // this object and its stored lambda exist.
    auto protectors = std::make_shared<PlatformKeyProtectors>(appDataPath, [asked] { return asked->find(); });
    protectors->m_lookup = std::move(lookup);
    return protectors;
}

QCoro::Task<KeyProtectors> PlatformKeyProtectors::findProtectors()
{
    KeyProtectors found;
    const SecretServiceAnswer answer = co_await m_askSecretService();
    if (answer.protector) {
        loggers::init.fine(QStringLiteral("The Secret Service answered"));
        found.available.push_back(answer.protector);
    } else {
        loggers::init.fine(QStringLiteral("No Secret Service: %1").arg(answer.reason));
        found.unavailable.push_back(
            UnavailableKeyProtector{kSecretServiceProtectorId, kSecretServiceProtectorName, answer.reason});
    }
    // Appended after the Secret Service, whether or not the service answered, so blobs already
    // made by the file can still be read.
    found.available.push_back(m_file);
    co_return found;
}

} // namespace kestrine
