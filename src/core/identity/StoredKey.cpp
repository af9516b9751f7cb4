/*
 * Decides what a stored "key" text becomes for one set of protectors: opened with its plain body,
 * locked behind a store that did not answer, or unreadable. openStoredKey sends a labelled "k2:"
 * blob only to the protector its label names, and tries an unlabelled "k1:" blob on each available
 * protector in order of preference. The small helpers build each kind of OpenedKey, and
 * KeyLock::message turns a lock into the user's text.
 */
#include "core/identity/StoredKey.h"

#include <QStringList>

namespace kestrine {

QString KeyLock::message() const
{
    // The two-argument arg fills %1 and %2 in a single pass, so a '%' inside the name is not
    // substituted again.
    return QStringLiteral("The device's private key is kept by the %1, which is not available (%2). The server "
                          "stays stopped and the device keeps its identity; Restart Server tries again.")
        .arg(protectorName, reason);
}

namespace {

// The plain body, or none when this protector cannot open the text.
std::optional<QString> tryOpen(KeyProtector &protector, const QString &stored)
{
    try {
        // The exception's text is discarded, not rethrown or logged; failure becomes an empty
        // optional.
        return protector.unprotect(stored);
    } catch (const KeyProtectionError &) {
        // Its text adds nothing and must never risk carrying the blob.
        return std::nullopt;
    }
}

OpenedKey opened(QString plainBody, std::shared_ptr<KeyProtector> protector)
{
    OpenedKey key;
    key.outcome = OpenedKey::Outcome::opened;
    key.plainBody = std::move(plainBody);
    key.protector = std::move(protector);
    return key;
}

OpenedKey locked(const QString &name, const QString &reason)
{
    OpenedKey key;
    key.outcome = OpenedKey::Outcome::locked;
    key.lock = KeyLock{name, reason};
    return key;
}

OpenedKey unreadable(const QStringList &tried)
{
    // The outcome is left at its default, unreadable.
    OpenedKey key;
    // For example, tried {"Secret Service", "wrapping-key file"} gives "Secret Service or
    // wrapping-key file". An empty list gives "key stores here".
    key.failedWith = tried.isEmpty() ? QStringLiteral("key stores here") : tried.join(QStringLiteral(" or "));
    return key;
}

} // namespace

OpenedKey openStoredKey(const QString &stored, const KeyProtectors &protectors)
{
    // A legacy plain body counts as opened with a null protector; the caller then writes it back
    // protected.
    if (!KeyProtector::isProtected(stored))
        return opened(stored, nullptr);

    // For "k2:file:abc", indexOf(':', 3) finds 7 and the label is "file". For "k2:" with no second
    // colon, or "k2::…", the label is empty.
    if (const std::optional<QString> label = KeyProtector::labelOf(stored)) {
        if (label->isEmpty())
            return unreadable({}); // "k2:" without its label: damaged
        // Only the named protector is tried, because the label is bound into the tag. Its failure
        // makes the key unreadable and names just that protector.
        if (const auto protector = protectors.byId(*label)) {
            if (auto plain = tryOpen(*protector, stored))
                return opened(std::move(*plain), protector);
            return unreadable({protector->name()});
        }
        for (const UnavailableKeyProtector &away : protectors.unavailable)
            if (away.id == *label)
                return locked(away.name, away.reason);
        return locked(QStringLiteral("key store \"%1\"").arg(*label),
                      QStringLiteral("this version knows no key store of that name"));
    }

    QStringList tried;
    // The first protector in preference order that opens the blob wins; every one that fails is
    // recorded for the message.
    for (const auto &protector : protectors.available) {
        if (auto plain = tryOpen(*protector, stored))
            return opened(std::move(*plain), protector);
        tried << protector->name();
    }
    // Any of the protectors that did not answer may have made the blob, but only the first of them
    // is named in the lock.
    if (!protectors.unavailable.empty())
        return locked(protectors.unavailable.front().name, protectors.unavailable.front().reason);
    return unreadable(tried);
}

} // namespace kestrine
