#pragma once

// What a view-model test needs around the state container: the window's snackbar, navigator and
// popup registry, and a dialog host whose answers the test scripts. The container is a discovery
// fixture's (preferences in a temporary folder, an identity, fake peer probes), so a server can be
// started inside the test's namespace.

#include "support/AwaitTask.h"
#include "support/DiscoveryFixture.h"
#include "support/FakeDialogHost.h"

#include "ui/common/Navigator.h"
#include "ui/common/PopupRegistry.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/shell/ShellUiHooks.h"

#include "core/devices/FavoritesStore.h"

#include <QDir>
#include <QStringList>

namespace kestrine::test {

// The device `name` as a pairing stores it: fingerprint "fp-<name>", pair id "pair-<name>".
inline FavoriteDevice pairedDevice(const QString &name)
{
    FavoriteDevice record;
    record.id = name;
    record.fingerprint = QStringLiteral("fp-") + name;
    record.ip = QStringLiteral("10.0.0.1");
    record.port = 53317;
    record.alias = name;
    record.deviceType = DeviceType::linux;
    record.pairId = QStringLiteral("pair-") + name;
    return record;
}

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

    // What the network asks of the user goes through the shell's hooks into `ui`, as in the program.
    void useShellHooks()
    {
        container.overrideWith<NetworkUiHooks>(networkUiHooksProvider, std::make_shared<ShellUiHooks>(ui, [] {}));
    }

    void storePairedRecord(const FavoriteDevice &record)
    {
        await(container.read(favoritesProvider).dispatch(AddFavoriteDeviceAction(record)));
    }
    // The devices pairedDevice() makes of `names`, in that order.
    void storePaired(const QStringList &names)
    {
        for (const QString &name : names)
            storePairedRecord(pairedDevice(name));
    }

    // The display names of the paired devices, in the stored order.
    QStringList storedDeviceNames() const
    {
        QStringList names;
        for (const FavoriteDevice &record : container.read(favoritesProvider).state())
            names << record.displayName();
        return names;
    }
};

} // namespace kestrine::test
