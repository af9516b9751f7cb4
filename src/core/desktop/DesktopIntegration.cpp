#include "core/desktop/DesktopIntegration.h"

#include <QCoreApplication>

namespace kestrine {

namespace {

// A build or a test without the desktop around the window: nothing can be applied, there is no
// tray, and closing or quitting ends the program.
class NoDesktopIntegration : public DesktopIntegration {
public:
    QCoro::Task<bool> applyAutostart(bool) override { co_return false; }
    QCoro::Task<FirewallOutcome> addFirewallRules(QString, QString) override
    {
        co_return FirewallOutcome{FirewallOutcome::Kind::notAvailable, 0};
    }
    void rebuildTray() override {}
    bool trayAvailable() const override { return false; }
    bool isWindowVisible() const override { return true; }
    void showAndFocusWindow() override {}
    void hideWindow() override {}
    void handleWindowClose() override { quitApplication(); }
    void quitApplication() override { QCoreApplication::exit(0); }
};

} // namespace

const Provider<DesktopIntegration> desktopIntegrationProvider{
    "desktopIntegrationProvider",
    [](Container &) -> std::shared_ptr<DesktopIntegration> { return std::make_shared<NoDesktopIntegration>(); }};

} // namespace kestrine
