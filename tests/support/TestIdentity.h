#pragma once

#include "support/TestHttpClient.h"

#include "core/identity/Identity.h"
#include "network/http/TlsConfig.h"

namespace kestrine::test {

// A throwaway device identity for a test, with the Qt objects a raw client presents.
struct TestIdentity {
    StoredSecurityContext stored;
    QString fingerprint;

    ClientCertificate client() const { return {loadCertificate(stored), loadPrivateKey(stored)}; }
};

inline TestIdentity makeTestIdentity()
{
    TestIdentity identity;
    identity.stored = generateIdentity();
    identity.fingerprint = identity.stored.certificateHash;
    return identity;
}

} // namespace kestrine::test
