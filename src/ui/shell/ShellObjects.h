#pragma once

#include "ui/common/Navigator.h"
#include "ui/common/PopupRegistry.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/Theme.h"
#include "ui/shell/ShellController.h"

class QQmlEngine;

namespace kestrine {

// The objects every QML file of the window may use, published as context properties: `theme`,
// `snackbars`, `navigator`, `popups` and `shell` (the texts come from the translation provider as
// `texts`). Tests publish their own set into their engine.
struct ShellObjects {
    explicit ShellObjects(const ThemeInputs &themeInputs) : theme(themeInputs) {}

    Theme theme;
    SnackbarHost snackbars;
    Navigator navigator;
    PopupRegistry popups;
    ShellController shell;

    // Also chooses the style and the import path (prepareQmlEngine). The objects must outlive
    // the engine: bindings read them until it is gone.
    void publish(QQmlEngine &engine);
};

} // namespace kestrine
