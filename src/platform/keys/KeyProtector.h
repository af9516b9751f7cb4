#pragma once

#include "core/identity/KeyProtector.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kestrine {

// The "k1:" format over a 32-byte wrapping key that a subclass supplies.
class WrappingKeyProtector : public KeyProtector {
public:
    ~WrappingKeyProtector() override;
    QString protect(const QString &plainBody) override;
    QString unprotect(const QString &stored) override;

protected:
    // The 32-byte AES-256 key; throws KeyProtectionError when it cannot be had.
    virtual QByteArray wrappingKey() = 0;
};

// A wrapping key held in memory, handed in by the caller (tests, and the Secret Service protector).
class FixedKeyProtector : public WrappingKeyProtector {
public:
    FixedKeyProtector(QByteArray wrappingKey, QString name);
    ~FixedKeyProtector() override;
    QString name() const override { return m_name; }

protected:
    QByteArray wrappingKey() override { return m_key; }

private:
    QByteArray m_key;
    QString m_name;
};

// 32 random bytes from OpenSSL's DRBG.
QByteArray randomWrappingKey();

// The file beside the preferences that holds the fallback wrapping key.
QString wrappingKeyFilePath(const QString &appDataPath);

class SecretServiceKeyLookup;

// How the protector is chosen at start-up; tests replace the Secret Service probe.
struct KeyProtectorChoice {
    // The Secret Service protector, or null when no Secret Service answers in time (or it fails).
    std::function<QCoro::Task<std::shared_ptr<KeyProtector>>()> trySecretService;
};

// The real probe: the Secret Service on the session bus through `lookup`, which must outlive the
// choice (destroying it cancels a request still waiting).
KeyProtectorChoice secretServiceChoice(SecretServiceKeyLookup &lookup);

// The Secret Service when one answers, else the 0600 wrapping-key file beside the preferences
// (logged once at WARNING as file-permission protection only).
QCoro::Task<std::shared_ptr<KeyProtector>> chooseKeyProtector(QString appDataPath, KeyProtectorChoice choice);

} // namespace kestrine
