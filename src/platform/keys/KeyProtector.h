#pragma once

#include "core/identity/KeyProtector.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kestrine {

// The stored format (KeyProtector) over a 32-byte wrapping key that a subclass supplies.
class WrappingKeyProtector : public KeyProtector {
public:
    ~WrappingKeyProtector() override;
    QString protect(const QString &plainBody) override;
    QString unprotect(const QString &stored) override;

protected:
    enum class KeyUse { protect, unprotect };
    // The 32-byte AES-256 key; throws KeyProtectionError when it cannot be had. For unprotecting,
    // a key that does not exist yet is not made: nothing could have been wrapped with it.
    virtual QByteArray wrappingKey(KeyUse use) = 0;
};

// A wrapping key held in memory, handed in by the caller (tests, and the Secret Service protector).
class FixedKeyProtector : public WrappingKeyProtector {
public:
    FixedKeyProtector(QByteArray wrappingKey, QString id, QString name);
    ~FixedKeyProtector() override;
    QString name() const override { return m_name; }
    QString id() const override { return m_id; }

protected:
    QByteArray wrappingKey(KeyUse) override { return m_key; }

private:
    QByteArray m_key;
    QString m_id;
    QString m_name;
};

// 32 random bytes from OpenSSL's DRBG.
QByteArray randomWrappingKey();

// The file beside the preferences that holds the fallback wrapping key.
QString wrappingKeyFilePath(const QString &appDataPath);

} // namespace kestrine
