#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

namespace kestrine {

class KeyProtector;

// Start-up override: the protection of the private key chosen at start-up (chooseKeyProtector).
extern const Provider<KeyProtector> keyProtectorProvider;

// This device's identity. A redux notifier without actions: it never changes during
// a run. Its initial state is readSecurityContext(persistence, key protector).
class SecurityNotifier : public ReduxNotifier<StoredSecurityContext> {
    Q_OBJECT
public:
    SecurityNotifier(Container &container, StoredSecurityContext initial)
        : ReduxNotifier<StoredSecurityContext>(container, std::move(initial))
    {
    }
};

extern const Provider<SecurityNotifier> securityProvider;

} // namespace kestrine
