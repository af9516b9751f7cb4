#pragma once

#include "core/Container.h"
#include "core/GalleryStore.h"

#include <QString>

#include <functional>

namespace kestrine {

// What the peer network asks of the user interface. The UI installs its own implementation at
// start-up; without one nothing is mounted, so the network steps end silently, as they do when
// their screen is gone.
class NetworkUiHooks {
public:
    virtual ~NetworkUiHooks() = default;

    // The root navigator's context is mounted.
    virtual bool isRootMounted() { return false; }
    // Closes every page and dialog above the home page; with keepPairingApproval a waiting
    // pairing approval page stays (closing it would decline the request).
    virtual void popToHome(bool keepPairingApproval) { Q_UNUSED(keepPairingApproval); }
    virtual void showErrorSnackbar(const QString &text) { Q_UNUSED(text); }
    virtual void showInfoSnackbar(const QString &text, const QString &actionLabel, std::function<void()> action)
    {
        Q_UNUSED(text);
        Q_UNUSED(actionLabel);
        Q_UNUSED(action);
    }
    // The image viewer on `items` at `index`; the source tag names whose images these are.
    virtual void openImageViewer(const GalleryItems &items, int index, const QString &sourceTag)
    {
        Q_UNUSED(items);
        Q_UNUSED(index);
        Q_UNUSED(sourceTag);
    }
};

extern const Provider<NetworkUiHooks> networkUiHooksProvider;

} // namespace kestrine
