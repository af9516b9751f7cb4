#pragma once

#include "core/prefs/PersistenceService.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace kestrine {

inline constexpr QSizeF kMinimumWindowSize{400, 500};
inline constexpr QSizeF kDefaultWindowSizeBound{920, 708};

// The size of a first window on a work area of `workArea`: the bound, shrunk to the work area but
// never below the minimum.
QSizeF defaultWindowSize(QSizeF workArea);

// Whether a window placed at `position` can be seen: some display's rectangle holds the point.
// Displays may stand anywhere (left of or above the primary one), so a sum of widths would call
// points in a gap or below a short display visible; those windows would open where nobody sees
// them. No position is never on the displays.
bool isOnDisplays(std::optional<QPointF> position, const QList<QRectF> &displays);

// Where the window opens: the saved size and position when the position is on the displays,
// else the default size and no position (the window is centred).
struct WindowPlacement {
    QSizeF size;
    std::optional<QPointF> position;

    bool operator==(const WindowPlacement &) const = default;
};
WindowPlacement initialWindowPlacement(const PersistenceService::WindowGeometry &saved, QSizeF workArea,
                                       const QList<QRectF> &displays);

// The window geometry in the preferences.
class WindowBoundsStore {
public:
    using DisplayList = std::function<QList<QRectF>()>;

    // `displays` lists the displays' rectangles as they are at the moment it is called.
    WindowBoundsStore(PersistenceService &persistence, DisplayList displays);

    PersistenceService::WindowGeometry read() const { return m_persistence.readWindowGeometry(); }
    bool isOnDisplays(QPointF position) const { return kestrine::isOnDisplays(position, m_displays()); }
    QList<QRectF> displays() const { return m_displays(); }

    // Only while the position is on the displays.
    void saveWindowPosition(QPointF position);
    // Always.
    void saveWindowSize(QSizeF size);
    // All four values, only while the position is on the displays.
    void saveWindowGeometry(QPointF position, QSizeF size);

private:
    PersistenceService &m_persistence;
    DisplayList m_displays;
};

} // namespace kestrine
