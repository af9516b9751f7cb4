/*
 * Implements the network's user-interface hooks by passing each call to the window's UiContext:
 * its snackbars, dialogs, navigator, home check and the image viewer. The hooks keep only a
 * reference to the context, so that context must outlive them. The bring-forward callback is
 * optional, and each call either goes to it or does nothing.
 */
#include "ui/shell/ShellUiHooks.h"

#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/common/Navigator.h"
#include "ui/dialogs/CommonDialogs.h"
#include "ui/pairing/DeviceEditModel.h"
#include "ui/pairing/PairingApprovalModel.h"
#include "ui/viewer/ImageViewer.h"

namespace kestrine {

ShellUiHooks::ShellUiHooks(const UiContext &ui, std::function<void()> bringWindowForward)
    : m_ui(ui), m_bringWindowForward(std::move(bringWindowForward))
{
}

bool ShellUiHooks::isRootMounted() { return m_ui.isRootMounted(); }

void ShellUiHooks::popToHome(bool keepPairingApproval) { m_ui.popToHome(keepPairingApproval); }

void ShellUiHooks::showErrorSnackbar(const QString &text) { m_ui.snackbars.showError(text); }

void ShellUiHooks::showInfoSnackbar(const QString &text, const QString &actionLabel, std::function<void()> action)
{
    m_ui.snackbars.showInfo(text, actionLabel, std::move(action));
}

void ShellUiHooks::openImageViewer(const GalleryItems &items, int index, const QString &sourceTag)
{
    // The viewer takes an optional tag, so an empty QString becomes std::nullopt and never a tag
    // with no text.
    kestrine::openImageViewer(m_ui, items, index, sourceTag.isEmpty() ? std::nullopt : std::optional(sourceTag));
}

void ShellUiHooks::bringWindowForward()
{
    // Calling an empty std::function throws std::bad_function_call, so an unset callback turns
    // this call into a no-op.
    if (m_bringWindowForward)
        m_bringWindowForward();
}

QCoro::Task<std::optional<bool>> ShellUiHooks::confirmPairingRequest(QString title, QString message,
                                                                     QString confirmLabel)
{
    // The sheet's answer is returned unchanged, including an empty optional.
    co_return co_await showConfirmSheet(m_ui.dialogs, title, message, confirmLabel, false);
}

QCoro::Task<std::optional<bool>> ShellUiHooks::confirm(QString title, QString message)
{
    co_return co_await showConfirmDialog(m_ui.dialogs, title, message);
}

void ShellUiHooks::showPairingApproval(std::shared_ptr<PairingApproval> approval)
{
    // The approval's shared pointer moves into the page model, so the approval lives at least as
    // long as that model holds it.
    m_ui.navigator.pushWithModel(QStringLiteral("pairingApproval"), new PairingApprovalModel(m_ui, std::move(approval)));
}

QCoro::Task<std::optional<FavoriteDevice>> ShellUiHooks::editDevice(FavoriteDevice record)
{
    co_return co_await editDeviceDialog(m_ui, std::move(record));
}

} // namespace kestrine
