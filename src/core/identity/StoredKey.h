#pragma once

#include "core/identity/KeyProtector.h"

#include <QString>

#include <memory>
#include <optional>

namespace kestrine {

// The stored private key is intact, but the key store that protected it does not answer now: the
// identity stays as it is, unusable until that store answers again.
struct KeyLock {
    // Which key store, in words for the user ("Secret Service").
    QString protectorName;
    // Why it does not answer; never a secret.
    QString reason;

    // What the user is told (the server's start failure) and the log says.
    QString message() const;
    bool operator==(const KeyLock &) const = default;
};

// What became of the stored "key" text.
struct OpenedKey {
    enum class Outcome {
        // plainBody holds the key; protector is the one that opened it, or null for a plain body.
        opened,
        // The protector that made it does not answer: lock says which and why.
        locked,
        // No protector here can open it (another user's or machine's store, damaged or tampered
        // text): the key is lost, whatever answers later. failedWith names the protectors tried.
        unreadable,
    };
    Outcome outcome = Outcome::unreadable;
    QString plainBody;
    std::shared_ptr<KeyProtector> protector;
    std::optional<KeyLock> lock;
    QString failedWith;
};

// Opens the stored text with the protector that its label names. An unlabelled "k1:" blob is
// tried with every protector that answers; when none opens it while another did not answer, that
// one may have made it, so the key counts as locked rather than lost. A label of a protector that
// is not known here counts as locked too: a later version may have written it.
OpenedKey openStoredKey(const QString &stored, const KeyProtectors &protectors);

} // namespace kestrine
