#pragma once

#include "platform/keys/KeyProtector.h"

namespace kestrine {

inline const QString kFileProtectorId = QStringLiteral("file");

// The fallback when no Secret Service answers: a random 32-byte wrapping key in a file of its own
// (mode 0600) beside the preferences. It only keeps the key from readers of the preferences file
// alone: whoever can read the user's files can unprotect it. Logged once at WARNING when it first
// protects or unprotects a key.
class FileKeyProtector : public WrappingKeyProtector {
public:
    explicit FileKeyProtector(QString filePath);
    ~FileKeyProtector() override;

    QString protect(const QString &plainBody) override;
    QString unprotect(const QString &stored) override;
    QString name() const override { return QStringLiteral("wrapping-key file"); }
    QString id() const override { return kFileProtectorId; }
    const QString &filePath() const { return m_filePath; }

protected:
    // Reads the file once. To protect, makes it (atomically, 0600) when it is missing or damaged;
    // to unprotect, a missing or damaged file is a failure. A file that others may read is
    // narrowed to 0600.
    QByteArray wrappingKey(KeyUse use) override;

private:
    QByteArray load();
    QByteArray create();
    void warnOnce();

    QString m_filePath;
    QByteArray m_key;
    bool m_loaded = false;
    bool m_warned = false;
};

} // namespace kestrine
