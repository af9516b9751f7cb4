#pragma once

// What a view-model test needs around the state container: the window's snackbar, navigator and
// popup registry, and a dialog host whose answers the test scripts. The container is a discovery
// fixture's (preferences in a temporary folder, an identity, fake peer probes), so a server can be
// started inside the test's namespace.

#include "support/DiscoveryFixture.h"
#include "support/FakeDialogHost.h"

#include "ui/common/Navigator.h"
#include "ui/common/PopupRegistry.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"

#include <QDir>

namespace kestrine::test {

struct UiFixture {
    UiFixture()
    {
        // The gallery folder lies in the fixture's temporary folder, not in the working directory.
        const QString gallery = discovery.dir.filePath(QStringLiteral("Gallery"));
        QDir().mkpath(gallery);
        container.read(persistenceProvider).store().setString(settings::galleryPath.key, gallery);
    }

    DiscoveryFixture discovery;
    Container &container = discovery.container;
    FakeDialogHost dialogs;
    SnackbarHost snackbars;
    Navigator navigator;
    PopupRegistry popups;
    bool mounted = true;
    UiContext ui{container, dialogs, snackbars, navigator, popups, [this] { return mounted; }};
};

} // namespace kestrine::test
