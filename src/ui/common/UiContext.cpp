/*
 * Closes the popups first, then pops the navigator back to the home page.
 */
#include "ui/common/UiContext.h"

#include "ui/common/Navigator.h"
#include "ui/common/PopupRegistry.h"

namespace kestrine {

void UiContext::popToHome(bool keepPairingApproval) const
{
    popups.closeAll();
    navigator.popToHome(keepPairingApproval);
}

} // namespace kestrine
