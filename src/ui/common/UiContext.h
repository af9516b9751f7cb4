#pragma once

#include <functional>

namespace kestrine {

class Container;
class DialogHost;
class Navigator;
class PopupRegistry;
class SnackbarHost;

// What every view model reaches besides the state container: the window's dialogs, snackbar,
// pages and open popups. The shell makes one for the window; tests make one of fakes.
struct UiContext {
    Container &container;
    DialogHost &dialogs;
    SnackbarHost &snackbars;
    Navigator &navigator;
    PopupRegistry &popups;
    // The root of the window (the home page) is still there.
    std::function<bool()> isRootMounted;

    // Closes every dialog and sheet, then every page above the home page; with
    // keepPairingApproval a page waiting for the user's answer to a pairing request stays.
    void popToHome(bool keepPairingApproval) const;
};

} // namespace kestrine
