/*
 * Builds the window's user interface in three steps. The constructor publishes the shell objects
 * with the stored theme, loadWindow creates the main window from QML, and attach wires that window
 * to the state container. attach must follow loadWindow, because the dialog host is built on
 * m_window. context() is usable only after attach. isRootMounted is true once both the window and
 * the home page exist, and the UI context asks it before touching the window.
 */
#include "ui/shell/UiShell.h"

#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"
#include "ui/common/UiContext.h"
#include "ui/home/HomeViewModel.h"
#include "ui/shell/ShellUiHooks.h"
#include "ui/gallery/GalleryImages.h"

#include "core/desktop/DesktopIntegration.h"
#include "core/startup/Logging.h"
#include "core/state/CoreProviders.h"
#include "i18n/I18nProviders.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <stdexcept>

namespace kestrine {

namespace {

constexpr Logger log{"Shell"};

} // namespace

UiShell::UiShell(QQmlEngine &engine, const ThemeInputs &theme, QObject *parent)
    : QObject(parent), m_engine(engine), m_objects(theme)
{
    m_objects.shell.setLocale(theme.locale);
    m_objects.publish(engine);
}

UiShell::~UiShell()
{
    // m_window is a QPointer, so it becomes null if the window was deleted elsewhere, and no
    // second delete happens here.
    if (m_window)
        delete m_window.data();
}

QQuickWindow *UiShell::loadWindow()
{
    QQmlComponent component(&m_engine, qmlFile(QStringLiteral("Shell"), QStringLiteral("Main.qml")));
    QObject *root = component.create();
    m_window = qobject_cast<QQuickWindow *>(root);
    // create() returns null on a load error, and the cast gives null for a root that is not a
    // window. Either way the root is freed and the component's error text goes into the exception.
    if (!m_window) {
        delete root;
        throw std::runtime_error("The main window could not be created: " + component.errorString().toStdString());
    }
    return m_window;
}

void UiShell::attach(Container &container, std::function<void()> bringWindowForward)
{
    m_dialogs = std::make_unique<QmlDialogHost>(m_engine, m_window);
    m_context = std::make_unique<UiContext>(
        UiContext{container, *m_dialogs, m_objects.snackbars, m_objects.navigator, m_objects.popups,
                  [this] { return isRootMounted(); }});
    // The network's hooks are replaced with ones bound to this context. The context is held on the
    // heap, so the reference the hooks keep stays valid as long as the shell.
    container.overrideWith<NetworkUiHooks>(networkUiHooksProvider,
                                           std::make_shared<ShellUiHooks>(*m_context, std::move(bringWindowForward)));

    // The theme was built before the container existed, so only the dynamic colours are replaced
    // now and its other inputs are kept.
    ThemeInputs inputs = m_objects.theme.inputs();
    inputs.dynamicColors = container.read(dynamicColorsProvider);
    m_objects.theme.setInputs(inputs);
    LocaleSettings &locales = container.read(localeSettingsProvider);
    m_objects.theme.follow(container.read(settingsProvider), locales);
    connect(&locales, &LocaleSettings::currentLocaleChanged, &m_objects.shell, &ShellController::setLocale);
    // The connection covers later locale changes, and this call applies the locale that is current
    // at attach time.
    m_objects.shell.setLocale(locales.currentLocale());

    m_objects.shell.setQuit([&container] {
        try {
            container.read(desktopIntegrationProvider).quitApplication();
        } catch (const std::exception &e) {
            // Quitting must end the program whatever failed on the way.
            log.warning(QStringLiteral("Quitting through the desktop integration failed"), QString::fromUtf8(e.what()));
            // Exits with code 0 even though the integration failed, so a quit request always ends
            // the program.
            QCoreApplication::exit(0);
        }
    });

    container.read(galleryImagesProvider).installInto(m_engine);

    // The home view model is parented to the shell, and its pages are registered before it is
    // handed to the window.
    m_home = new HomeViewModel(*m_context, this);
    registerPages(*m_context, *m_home);
    m_objects.shell.setHome(m_home);
}

bool UiShell::isRootMounted() const { return m_window && m_home; }

} // namespace kestrine
