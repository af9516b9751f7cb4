#pragma once

#include "platform/capture/CaptureDisplay.h"
#include "platform/capture/XcbSession.h"

#include <memory>

namespace kestrine {

// The display as Qt's xcb platform shows it: monitors are QGuiApplication::screens() (the list
// that gives the device's monitor count), grabbed from the root window; the active window and the
// pointer come from a connection of our own (XcbSession), opened on first use.
class X11CaptureDisplay : public CaptureDisplay {
public:
    QList<QRect> monitors() override;
    QImage grab(int index, const QRect &area) override;
    std::optional<QRect> activeWindow() override;
    std::optional<CursorImage> cursor() override;

private:
    XcbSession &session();

    std::unique_ptr<XcbSession> m_session;
};

} // namespace kestrine
