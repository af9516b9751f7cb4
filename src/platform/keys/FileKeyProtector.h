#pragma once

#include "platform/keys/KeyProtector.h"

namespace kestrine {

// The fallback when no Secret Service answers: a random 32-byte wrapping key in a file of its own
// (mode 0600) beside the preferences. It only keeps the key from readers of the preferences file
// alone: whoever can read the user's files can unprotect it. Logged once at WARNING on first use.
class FileKeyProtector : public WrappingKeyProtector {
public:
    explicit FileKeyProtector(QString filePath);
    ~FileKeyProtector() override;

    QString name() const override { return QStringLiteral("wrapping-key file"); }
    const QString &filePath() const { return m_filePath; }

protected:
    // Reads the file, or makes it (atomically, 0600) when it is missing or damaged. A file that
    // others may read is narrowed to 0600.
    QByteArray wrappingKey() override;

private:
    QByteArray load();
    QByteArray create();

    QString m_filePath;
    QByteArray m_key;
    bool m_warned = false;
};

} // namespace kestrine
