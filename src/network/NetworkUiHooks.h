#pragma once

#include "core/state/Container.h"
#include "core/gallery/GalleryStore.h"
#include "core/records/Records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrine {

class PairingApproval;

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
    // On a desktop: minimised → show and focus; hidden, or shown but unfocused → show and focus;
    // shown and focused → leave it.
    virtual void bringWindowForward() {}
    // The ConfirmSheet before a pairing request; none when closed without an answer.
    virtual QCoro::Task<std::optional<bool>> confirmPairingRequest(QString title, QString message,
                                                                   QString confirmLabel);
    // Pushes the approval page for the request on the root navigator. The page approves or
    // declines through `approval`, counts any other way of leaving it as a decline, and closes
    // itself when `approval` asks it to (the asker left, the server stopped, the time ran out).
    virtual void showPairingApproval(std::shared_ptr<PairingApproval> approval) { Q_UNUSED(approval); }
    // The DeviceEditDialog; the edited record, or none when dismissed.
    virtual QCoro::Task<std::optional<FavoriteDevice>> editDevice(FavoriteDevice record);
    // A ConfirmDialog with this title and message; none when dismissed.
    virtual QCoro::Task<std::optional<bool>> confirm(QString title, QString message);
};

extern const Provider<NetworkUiHooks> networkUiHooksProvider;

} // namespace kestrine
