#include "NetworkUiHooks.h"

namespace kestrine {

const Provider<NetworkUiHooks> networkUiHooksProvider{"networkUiHooksProvider",
                                                      [](Container &) { return std::make_shared<NetworkUiHooks>(); }};

} // namespace kestrine
