#pragma once

#include "platform/capture/CaptureDisplay.h"

#include <QByteArray>

#include <memory>
#include <optional>

struct xcb_connection_t;

namespace kestrine {

// A connection of our own to the X server, for what Qt does not offer: which window is active
// and the pointer's image (XFixes).
class XcbSession {
public:
    // Connects to `displayName` (DISPLAY when empty). Throws CaptureError when that fails.
    explicit XcbSession(const QByteArray &displayName = {});
    ~XcbSession();
    XcbSession(const XcbSession &) = delete;
    XcbSession &operator=(const XcbSession &) = delete;

    // The root's child (the window manager's frame, or the window itself) that holds the window
    // named by _NET_ACTIVE_WINDOW, else the one with the input focus; in root pixels. None when
    // neither names a shown window.
    std::optional<QRect> activeWindow();
    // The pointer's image through XFixes; none when the extension is missing.
    std::optional<CursorImage> cursor();

    xcb_connection_t *connection() const { return m_connection.get(); }
    quint32 root() const { return m_root; }

private:
    std::optional<quint32> propertyActiveWindow();
    std::optional<quint32> focusWindow();
    std::optional<quint32> topLevelOf(quint32 window);
    std::optional<QRect> rootRectOf(quint32 window);

    struct Disconnect {
        void operator()(xcb_connection_t *connection) const;
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    quint32 m_root = 0;
};

} // namespace kestrine
