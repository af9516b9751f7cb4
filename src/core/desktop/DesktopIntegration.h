#pragma once

#include "core/state/Container.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace kestrine {

// How a request to open the firewall for the program ended. The settings page shows a text for
// every kind except `dismissed` (the user closed the password dialog) and `busy` (an earlier
// request still runs; the tap is ignored).
struct FirewallOutcome {
    enum class Kind {
        updated,
        notAvailable,   // no firewall front-end (ufw) installed: nothing changed
        noElevation,    // ufw is there, but nothing to run it with administrator rights (pkexec)
        dismissed,
        notAuthorized,  // the user could not give administrator rights
        failed,         // the firewall tool failed; exitCode says how
        invalidPort,    // port 0 cannot be opened
        busy,
    };
    Kind kind = Kind::updated;
    int exitCode = 0;

    bool operator==(const FirewallOutcome &) const = default;
};

// What the pages ask of the desktop around the window: the window itself, the tray, autostart and
// the firewall. The application shell supplies the real one at start-up; tests supply a recording
// fake (tests/support/FakeDesktopIntegration.h). Without either, the provider answers that nothing
// is available (no autostart, no firewall tool, no tray) and closing quits.
class DesktopIntegration {
public:
    virtual ~DesktopIntegration() = default;

    // Adds or removes this program's entry among the programs started at log-in; false when that
    // failed (the failure is logged).
    virtual QCoro::Task<bool> applyAutostart(bool enable) = 0;
    // Opens the TCP port of `portText` and the UDP port after ":" in `multicastText` (the texts as
    // typed; nothing is saved). Never throws.
    virtual QCoro::Task<FirewallOutcome> addFirewallRules(QString portText, QString multicastText) = 0;
    // Sets the tray menu's texts in the current language. The tray follows language changes on
    // its own; calling this again changes nothing.
    virtual void rebuildTray() = 0;
    // Whether a tray shows the icon at this moment (it can appear or vanish while running).
    virtual bool trayAvailable() const = 0;

    // Whether the window is shown (not hidden to the tray); a minimised window counts as shown.
    virtual bool isWindowVisible() const = 0;
    virtual void showAndFocusWindow() = 0;
    virtual void hideWindow() = 0;
    // Saves the geometry, then hides the window when close-to-tray is on and a tray is there,
    // otherwise quits.
    virtual void handleWindowClose() = 0;
    // Removes the tray icon, announces this device's leaving (bounded in time) and ends the
    // process with 0, whatever the announcement did.
    virtual void quitApplication() = 0;
};

extern const Provider<DesktopIntegration> desktopIntegrationProvider;

} // namespace kestrine
