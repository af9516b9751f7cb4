#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace kestrine {

struct UiContext;

// This device captures itself: the window steps aside (hidden, and given time to leave the
// screen), the screen or the foreground window is grabbed into a new file of the gallery folder,
// and the window comes back whatever happened (a failed grab, a throw, the task destroyed). The
// picture then joins the gallery, and the viewer opens on it or a snackbar offers to open it.
// `page` is the capture page's model: once it is gone nothing is shown, what was stored stays.
// `modeOrMonitor` is the monitor's index, or -1 for the foreground window.
QCoro::Task<> captureThisDevice(const UiContext &ui, QPointer<QObject> page, int modeOrMonitor);

// The viewer on this device's own captures (no sender), newest first.
void openThisDeviceCaptures(const UiContext &ui);

} // namespace kestrine
