#pragma once

// The desktop around the window as a test scripts it: autostart and firewall answers chosen by
// the test, and a record of every call in the order it came.

#include "core/desktop/DesktopIntegration.h"

#include <QStringList>

#include <vector>

namespace kestrine::test {

class FakeDesktopIntegration : public DesktopIntegration {
public:
    struct FirewallCall {
        QString portText;
        QString multicastText;
        bool operator==(const FirewallCall &) const = default;
    };

    // Answers.
    bool autostartAnswer = true;
    FirewallOutcome firewallAnswer;
    bool trayShown = true;
    // The window's state as showAndFocusWindow and hideWindow leave it.
    bool windowVisible = true;

    // Record. `calls` holds one word per call ("applyAutostart", "quitApplication", …) in order.
    QStringList calls;
    std::vector<bool> autostartRequests;
    std::vector<FirewallCall> firewallRequests;

    QCoro::Task<bool> applyAutostart(bool enable) override
    {
        calls << QStringLiteral("applyAutostart");
        autostartRequests.push_back(enable);
        co_return autostartAnswer;
    }
    QCoro::Task<FirewallOutcome> addFirewallRules(QString portText, QString multicastText) override
    {
        calls << QStringLiteral("addFirewallRules");
        firewallRequests.push_back({portText, multicastText});
        co_return firewallAnswer;
    }
    void rebuildTray() override { calls << QStringLiteral("rebuildTray"); }
    bool trayAvailable() const override { return trayShown; }
    bool isWindowVisible() const override { return windowVisible; }
    void showAndFocusWindow() override
    {
        calls << QStringLiteral("showAndFocusWindow");
        windowVisible = true;
    }
    void hideWindow() override
    {
        calls << QStringLiteral("hideWindow");
        windowVisible = false;
    }
    void handleWindowClose() override { calls << QStringLiteral("handleWindowClose"); }
    void quitApplication() override { calls << QStringLiteral("quitApplication"); }
};

} // namespace kestrine::test
