#pragma once

#include "ui/shell/ShellObjects.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <functional>
#include <memory>

class QQmlEngine;

namespace kestrine {

class Container;
class HomeViewModel;
class QmlDialogHost;
struct UiContext;

// The window's user interface: made before the state container exists (the window shows the
// stored theme from its first frame), then attached to the container, which brings the home page
// and every screen's view model. It publishes its objects into the engine's root context, so it
// must outlive the engine.
class UiShell : public QObject {
    Q_OBJECT
public:
    UiShell(QQmlEngine &engine, const ThemeInputs &theme, QObject *parent = nullptr);
    ~UiShell() override;

    // Loads the window, hidden; throws when it cannot be made.
    QQuickWindow *loadWindow();

    // Installs the network's user-interface hooks into the container, follows the settings, and
    // puts the home page into the window.
    void attach(Container &container, std::function<void()> bringWindowForward);

    bool isRootMounted() const;
    SnackbarHost &snackbars() { return m_objects.snackbars; }
    Theme &theme() { return m_objects.theme; }
    ShellObjects &objects() { return m_objects; }
    QQuickWindow *window() const { return m_window; }
    HomeViewModel *home() const { return m_home; }
    const UiContext &context() const { return *m_context; }

private:
    QQmlEngine &m_engine;
    ShellObjects m_objects;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QmlDialogHost> m_dialogs;
    std::unique_ptr<UiContext> m_context;
    QPointer<HomeViewModel> m_home;
};

// The pages of the window: each screen registers its tab page or its route here.
void registerPages(const UiContext &ui, HomeViewModel &home);

} // namespace kestrine
