#include "ui/common/Navigator.h"
#include "ui/common/QmlModules.h"
#include "ui/common/UiContext.h"
#include "ui/capture/CapturePageModel.h"
#include "ui/devices/DevicesPageModel.h"
#include "ui/gallery/GalleryPageModel.h"
#include "ui/home/HomeViewModel.h"
#include "ui/pairing/NearbyChooserModel.h"
#include "ui/shell/UiShell.h"
#include "ui/viewer/ImageViewer.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"

namespace kestrine {

namespace {

// A page still to come: its title under the back button, nothing else.
void registerPendingPage(Navigator &navigator, const QString &route, const QString &titlePath)
{
    navigator.registerRoute(route, qmlFile(QStringLiteral("Shell"), QStringLiteral("PendingPage.qml")), {},
                            {{QStringLiteral("titlePath"), titlePath}});
}

} // namespace

void registerPages(const UiContext &ui, HomeViewModel &home)
{
    home.setTabPage(HomeTab::capture, qmlFile(QStringLiteral("Capture"), QStringLiteral("CapturePage.qml")),
                    new CapturePageModel(ui));
    home.setTabPage(HomeTab::gallery, qmlFile(QStringLiteral("Gallery"), QStringLiteral("GalleryPage.qml")),
                    new GalleryPageModel(ui, &home));
    home.setTabPage(HomeTab::devices, qmlFile(QStringLiteral("Devices"), QStringLiteral("DevicesPage.qml")),
                    new DevicesPageModel(ui));
    home.setAddDeviceAction([&ui] {
        runDetached(Logger{"HomePage"}, QStringLiteral("The device chooser failed"),
                    [&ui] { return chooseNearbyDevice(ui); });
    });
    ui.navigator.registerRoute(QStringLiteral("pairingApproval"),
                               qmlFile(QStringLiteral("Pairing"), QStringLiteral("PairingRequestPage.qml")));

    ui.navigator.registerRoute(QString::fromLatin1(kImageViewerRoute),
                               qmlFile(QStringLiteral("Viewer"), QStringLiteral("ImageViewerPage.qml")));
    ui.navigator.registerRoute(QString::fromLatin1(kImageCropRoute),
                               qmlFile(QStringLiteral("Viewer"), QStringLiteral("ImageCropPage.qml")));

    registerPendingPage(ui.navigator, QStringLiteral("settings"), QStringLiteral("settings.title"));
    registerPendingPage(ui.navigator, QStringLiteral("about"), QStringLiteral("about.title"));
    registerPendingPage(ui.navigator, QStringLiteral("help"), QStringLiteral("help.title"));
}

} // namespace kestrine
