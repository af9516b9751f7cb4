#pragma once

// User-interface hooks that a test or the headless harness scripts: how the approval page
// answers, what the confirmation and the dialogs return, and a record of what was shown.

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
    QStringList confirmSheets; // titles
    QStringList confirmDialogs; // titles
    QStringList confirmMessages;
    std::function<void(const ShownSnackbar &)> onSnackbar;

    bool isRootMounted() override { return mounted; }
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
    void showInfoSnackbar(const QString &text, const QString &, std::function<void()>) override
    {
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
