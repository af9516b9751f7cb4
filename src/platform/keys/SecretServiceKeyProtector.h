#pragma once

#include "platform/keys/KeyProtector.h"

#include <memory>

namespace kestrine {

// The wrapping key kept in the user's keyring through the Secret Service (libsecret): looked up
// under this program's schema, or made (32 random bytes) and stored in the default collection.
// Returns null when no session bus is configured, nothing owns or can activate
// org.freedesktop.secrets, or the keyring refuses; `reason` then tells why (no secret in it).
// Never starts a bus of its own (no D-Bus autolaunch).
std::shared_ptr<KeyProtector> trySecretServiceKeyProtector(QString *reason = nullptr);

// The schema name and attribute under which the wrapping key is stored.
inline constexpr const char *kSecretSchemaName = "org.kestrine.Kestrine.IdentityKeyWrapping";
inline constexpr const char *kSecretPurposeAttribute = "purpose";
inline constexpr const char *kSecretPurposeValue = "identity-key-wrapping";

} // namespace kestrine
