#include "core/desktop/DesktopIntegration.h"

namespace kestrine {

const Provider<DesktopIntegration> desktopIntegrationProvider = overrideOnlyProvider<DesktopIntegration>(
    "desktopIntegrationProvider", "desktopIntegrationProvider not initialized");

} // namespace kestrine
