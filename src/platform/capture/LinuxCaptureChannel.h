#pragma once

#include "platform/capture/CaptureDisplay.h"
#include "platform/capture/PlatformChannel.h"

#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

namespace kestrine {

// The platform capture channel of the Linux build: "captureScreen" over X11, "centerWindow" and
// "copyImage" over Qt. A capture that fails answers false and logs why at WARNING.
class LinuxCaptureChannel : public PlatformChannel {
public:
    using DisplayFactory = std::function<std::unique_ptr<CaptureDisplay>()>;

    // Each capture gets a display of its own from `displayFactory` (by default the X11 one).
    explicit LinuxCaptureChannel(DisplayFactory displayFactory = {});

    // The window that "centerWindow" moves.
    void setMainWindow(QWindow *window) { m_mainWindow = window; }

    QCoro::Task<QVariant> invokeMethod(QString method, QVariantMap arguments = {}) override;

private:
    QCoro::Task<bool> captureScreen(QVariantMap arguments);

    DisplayFactory m_displayFactory;
    QPointer<QWindow> m_mainWindow;
};

} // namespace kestrine
