#include "core/identity/SecurityProvider.h"

#include "core/state/CoreProviders.h"
#include "core/identity/Identity.h"
#include "core/identity/KeyProtector.h"

namespace kestrine {

const Provider<KeyProtector> keyProtectorProvider =
    overrideOnlyProvider<KeyProtector>("keyProtectorProvider", "keyProtectorProvider not initialized");

const Provider<SecurityNotifier> securityProvider{
    "securityProvider", [](Container &c) {
        return std::make_shared<SecurityNotifier>(
            c, readSecurityContext(c.read(persistenceProvider), c.read(keyProtectorProvider)));
    }};

} // namespace kestrine
