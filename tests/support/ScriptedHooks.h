#pragma once

// User-interface hooks that a test or the headless harness scripts: how the approval page
// answers, what the confirmation and the dialogs return, and a record of what was shown (snackbars,
// the viewer, returns to the home page).

#include "network/pairing/PairingApproval.h"
#include "network/NetworkUiHooks.h"

#include "core/startup/Logging.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace kestrine::test {

enum class SnackbarKind { info, error };

struct ShownSnackbar {
    SnackbarKind kind;
    QString text;
    bool operator==(const ShownSnackbar &) const = default;
};

class ScriptedHooks : public NetworkUiHooks {
public:
    // What the approval page does once it is shown: approve or decline on the next turn of the
    // event loop, leave it open until the test acts, or be left without a button.
    enum class Approval { approve, decline, leaveOpen, leavePage };

    bool mounted = true;
    Approval approval = Approval::approve;
    std::optional<bool> confirmAnswer = true;
    std::optional<FavoriteDevice> editAnswer;
    std::optional<bool> confirmDialogAnswer = true;

    int windowBroughtForward = 0;
    std::vector<std::shared_ptr<PairingApproval>> approvals;
    // Approval pages the request closed itself (asker gone, server stopped, time up).
    int approvalPagesClosedByRequest = 0;
    std::vector<ShownSnackbar> snackbars;
    // The action the last info snackbar offered.
    QString lastActionLabel;
    std::function<void()> lastAction;
    QStringList confirmSheets; // titles
    QStringList confirmDialogs; // titles
    QStringList confirmMessages;
    std::function<void(const ShownSnackbar &)> onSnackbar;
    QList<bool> pops; // keepPairingApproval of each return to the home page
    int viewerOpens = 0;
    GalleryItems viewerItems;
    QString viewerSource;

    // The texts of the snackbars of one kind, in order.
    QStringList errors() const { return textsOf(SnackbarKind::error); }
    QStringList infos() const { return textsOf(SnackbarKind::info); }

    bool isRootMounted() override { return mounted; }
    void popToHome(bool keepPairingApproval) override { pops << keepPairingApproval; }
    void openImageViewer(const GalleryItems &items, int, const QString &sourceTag) override
    {
        ++viewerOpens;
        viewerItems = items;
        viewerSource = sourceTag;
    }
    void bringWindowForward() override { ++windowBroughtForward; }

    QCoro::Task<std::optional<bool>> confirmPairingRequest(QString title, QString, QString) override
    {
        confirmSheets << title;
        co_return confirmAnswer;
    }

    void showPairingApproval(std::shared_ptr<PairingApproval> page) override
    {
        approvals.push_back(page);
        QObject::connect(page.get(), &PairingApproval::closeRequested, [this] { ++approvalPagesClosedByRequest; });
        const Approval mode = approval;
        if (mode == Approval::leaveOpen)
            return;
        QTimer::singleShot(0, page.get(), [mode, raw = page.get()] {
            if (mode == Approval::approve)
                approveAndLog(raw);
            else if (mode == Approval::decline)
                raw->decline();
            else
                raw->pageLeft();
        });
    }

    void showErrorSnackbar(const QString &text) override { record(SnackbarKind::error, text); }
    void showInfoSnackbar(const QString &text, const QString &actionLabel, std::function<void()> action) override
    {
        lastActionLabel = actionLabel;
        lastAction = std::move(action);
        record(SnackbarKind::info, text);
    }

    QCoro::Task<std::optional<FavoriteDevice>> editDevice(FavoriteDevice) override { co_return editAnswer; }

    QCoro::Task<std::optional<bool>> confirm(QString title, QString message) override
    {
        confirmDialogs << title;
        confirmMessages << message;
        co_return confirmDialogAnswer;
    }

private:
    QStringList textsOf(SnackbarKind kind) const
    {
        QStringList texts;
        for (const ShownSnackbar &snackbar : snackbars) {
            if (snackbar.kind == kind)
                texts << snackbar.text;
        }
        return texts;
    }

    void record(SnackbarKind kind, const QString &text)
    {
        snackbars.push_back({kind, text});
        if (onSnackbar)
            onSnackbar(snackbars.back());
    }

    static QCoro::Task<> approveAndLog(PairingApproval *page)
    {
        try {
            co_await page->approve();
        } catch (const std::exception &e) {
            loggers::server.warning(QStringLiteral("Scripted approval failed"), QString::fromUtf8(e.what()));
        }
    }
};

} // namespace kestrine::test
