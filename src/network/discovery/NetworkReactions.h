#pragma once

#include "core/state/Container.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kestrine {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// The desktop mapping of Qt's application states. Only a real suspension pauses the app, and
// only the return from one resumes it: on a desktop, Active and Inactive follow the keyboard
// focus, and a focus change must neither announce this device's leaving nor re-check every
// device. Sleep and wake-up reach discovery through the power events instead.
AppLifecycleState lifecycleStateFromQt(Qt::ApplicationState previous, Qt::ApplicationState current);

// How discovery follows the rest of the program: a change of the local addresses, the app's
// lifecycle, and peers that ask to be probed back. Connected once per container.
class NetworkReactions : public QObject {
    Q_OBJECT
public:
    explicit NetworkReactions(Container &container);

    // The first reading of the addresses counts as a change and starts the multicast listener.
    QCoro::Task<> onNetworkStateChanged();
    QCoro::Task<> onAppLifecycleChange(AppLifecycleState state);
    // The capture page's re-check when it is first shown; nothing while a scan runs.
    QCoro::Task<> recheckNearbyDevicesAction();
    // Follows Qt's application state from now on (a GUI application only).
    void watchApplicationState();

    // Where a failed restart of the server on resume is shown; the app shell sets the snackbar.
    std::function<void(const QString &)> showErrorSnackbar;

private slots:
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    QCoro::Task<> resume();
    QCoro::Task<> probeBack(QString ip);

    Container &m_ref;
    Qt::ApplicationState m_lastApplicationState = Qt::ApplicationActive;
};

extern const Provider<NetworkReactions> networkReactionsProvider;

} // namespace kestrine
