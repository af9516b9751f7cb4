/*
 * Wires the window's pages into the home view model and the navigator. The three home tabs each
 * get a QML file and a freshly built model. The add-device action starts the nearby device chooser
 * as a detached task each time it fires. Each navigator route maps a name to a QML file. Some
 * routes also get a factory that builds a view model when the route is pushed; the argument map is
 * ignored by every factory here. Routes registered without a factory, such as the pairing
 * approval, license text and viewer pages, get no model from here. Every lambda holds ui by
 * reference, so the UiContext must outlive the home model and the navigator.
 */
#include "ui/capture/CapturePageModel.h"
#include "ui/common/Navigator.h"
#include "ui/common/QmlModules.h"
#include "ui/common/UiContext.h"
#include "ui/devices/DevicesPageModel.h"
#include "ui/diagnostics/DiagnosticsViewModel.h"
#include "ui/diagnostics/InfoPages.h"
#include "ui/gallery/GalleryPageModel.h"
#include "ui/home/HomeViewModel.h"
#include "ui/pairing/NearbyChooserModel.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/shell/UiShell.h"
#include "ui/viewer/ImageViewer.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"

namespace kestrine {

void registerPages(const UiContext &ui, HomeViewModel &home)
{
    home.setTabPage(HomeTab::capture, qmlFile(QStringLiteral("Capture"), QStringLiteral("CapturePage.qml")),
                    new CapturePageModel(ui));
    // This is the only tab model given a parent here, namely the home model.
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

    // Turns Latin-1 literals into the QStrings that qmlFile expects.
    const auto page = [](const char *module, const char *file) {
        return qmlFile(QString::fromLatin1(module), QString::fromLatin1(file));
    };
    ui.navigator.registerRoute(QStringLiteral("settings"), page("Settings", "SettingsPage.qml"),
                               [&ui](const QVariantMap &) { return new SettingsViewModel(ui); });
    ui.navigator.registerRoute(QStringLiteral("diagnostics"), page("Diagnostics", "DiagnosticsPage.qml"),
                               [&ui](const QVariantMap &) { return new DiagnosticsViewModel(ui); });
    ui.navigator.registerRoute(QStringLiteral("about"), page("Diagnostics", "AboutPage.qml"),
                               [&ui](const QVariantMap &) { return new AboutViewModel(ui); });
    ui.navigator.registerRoute(QStringLiteral("licenses"), page("Diagnostics", "LicensesPage.qml"),
                               [&ui](const QVariantMap &) { return new LicensesViewModel(ui); });
    ui.navigator.registerRoute(QStringLiteral("license"), page("Diagnostics", "LicenseTextPage.qml"));
    ui.navigator.registerRoute(QStringLiteral("help"), page("Diagnostics", "HelpPage.qml"),
                               [](const QVariantMap &) { return new HelpViewModel(); });
    ui.navigator.registerRoute(QString::fromLatin1(kImageViewerRoute),
                               qmlFile(QStringLiteral("Viewer"), QStringLiteral("ImageViewerPage.qml")));
    ui.navigator.registerRoute(QString::fromLatin1(kImageCropRoute),
                               qmlFile(QStringLiteral("Viewer"), QStringLiteral("ImageCropPage.qml")));
}

} // namespace kestrine
