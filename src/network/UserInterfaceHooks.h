#pragma once

#include "core/Container.h"
#include "core/Records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kestrine {

class PairingApproval;

enum class SnackbarKind { info, error };

// Where the network layer reaches the user interface: the confirmation before a pairing request,
// the approval page, snackbars, the device dialogs and the window. The UI fills this seam; until
// it does (and in a headless copy) nothing is mounted, nothing is shown and every dialog answers
// none, which callers take as a refusal. Tests and the headless harness script it.
class UserInterfaceHooks {
public:
    virtual ~UserInterfaceHooks() = default;

    // Whether the root navigator's context exists and is mounted.
    virtual bool isRootMounted() const { return false; }
    // On a desktop: minimised → show and focus; hidden, or shown but unfocused → show and focus;
    // shown and focused → leave it.
    virtual void bringWindowForward() {}
    // The ConfirmSheet before a pairing request; none when closed without an answer.
    virtual QCoro::Task<std::optional<bool>> confirmPairingRequest(QString title, QString message,
                                                                   QString confirmLabel);
    // Pushes the approval page for the request on the root navigator. The page approves or
    // declines through `approval`, counts any other way of leaving it as a decline, and closes
    // itself when `approval` asks it to (the asker left, the server stopped, the time ran out).
    virtual void showPairingApproval(std::shared_ptr<PairingApproval> approval);
    virtual void showSnackbar(SnackbarKind kind, QString text);
    // The DeviceEditDialog; the edited record, or none when dismissed.
    virtual QCoro::Task<std::optional<FavoriteDevice>> editDevice(FavoriteDevice record);
    // A ConfirmDialog with this title; none when dismissed.
    virtual QCoro::Task<std::optional<bool>> confirm(QString title);
};

// The UI overrides this at start-up with its own hooks; without one nothing is mounted.
extern const Provider<UserInterfaceHooks> userInterfaceHooksProvider;

} // namespace kestrine
