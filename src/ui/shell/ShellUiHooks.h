#pragma once

#include "network/NetworkUiHooks.h"

#include <functional>

namespace kestrine {

struct UiContext;

// How the peer network reaches the window: its snackbars, its dialogs and sheets, closing what
// lies above the home page, and bringing the window forward. The approval page and the device
// editor are the pairing screens'; the image viewer is the viewer's.
class ShellUiHooks : public NetworkUiHooks {
public:
    ShellUiHooks(const UiContext &ui, std::function<void()> bringWindowForward);

    bool isRootMounted() override;
    void popToHome(bool keepPairingApproval) override;
    void showErrorSnackbar(const QString &text) override;
    void showInfoSnackbar(const QString &text, const QString &actionLabel, std::function<void()> action) override;
    void openImageViewer(const GalleryItems &items, int index, const QString &sourceTag) override;
    void bringWindowForward() override;
    QCoro::Task<std::optional<bool>> confirmPairingRequest(QString title, QString message,
                                                           QString confirmLabel) override;
    QCoro::Task<std::optional<bool>> confirm(QString title, QString message) override;
    void showPairingApproval(std::shared_ptr<PairingApproval> approval) override;
    QCoro::Task<std::optional<FavoriteDevice>> editDevice(FavoriteDevice record) override;

private:
    const UiContext &m_ui;
    std::function<void()> m_bringWindowForward;
};

} // namespace kestrine
