/*
 * Chooses where the window opens and keeps its geometry in the preferences, judging positions
 * against the displays' rectangles. initialWindowPlacement combines isOnDisplays and
 * defaultWindowSize for a saved geometry. WindowBoundsStore calls its display callback afresh on
 * each check, so a display removed since the last save is noticed.
 */
#include "core/desktop/WindowBounds.h"

#include <algorithm>

namespace kestrine {

QSizeF defaultWindowSize(QSizeF workArea)
{
    // Example: a 1280×600 work area gives 920×600; a 300×400 one gives 400×500, larger than the
    // area itself.
    return {std::max(kMinimumWindowSize.width(), std::min(workArea.width(), kDefaultWindowSizeBound.width())),
            std::max(kMinimumWindowSize.height(), std::min(workArea.height(), kDefaultWindowSizeBound.height()))};
}

bool isOnDisplays(std::optional<QPointF> position, const QList<QRectF> &displays)
{
    // A position with a negative coordinate is never on the displays, whatever rectangles are
    // given.
    if (!position || position->x() < 0 || position->y() < 0)
        return false;
    // Right and bottom edges belong to the next display, as with the integer rectangles of screens.
    return std::any_of(displays.begin(), displays.end(), [&](const QRectF &display) {
        return position->x() >= display.left() && position->x() < display.right() &&
               position->y() >= display.top() && position->y() < display.bottom();
    });
}

WindowPlacement initialWindowPlacement(const PersistenceService::WindowGeometry &saved, QSizeF workArea,
                                       const QList<QRectF> &displays)
{
    if (!isOnDisplays(saved.position, displays))
        return {defaultWindowSize(workArea), std::nullopt};
    // A saved position without a saved size takes the default size.
    return {saved.size.value_or(defaultWindowSize(workArea)), saved.position};
}

WindowBoundsStore::WindowBoundsStore(PersistenceService &persistence, DisplayList displays)
    : m_persistence(persistence), m_displays(std::move(displays))
{
}

void WindowBoundsStore::saveWindowPosition(QPointF position)
{
    // An off-display position writes nothing, while saveWindowSize below writes the size without
    // any display check.
    if (!isOnDisplays(position))
        return;
    m_persistence.store().setDouble(prefkeys::windowPosX, position.x());
    m_persistence.store().setDouble(prefkeys::windowPosY, position.y());
}

void WindowBoundsStore::saveWindowSize(QSizeF size)
{
    m_persistence.store().setDouble(prefkeys::windowHeight, size.height());
    m_persistence.store().setDouble(prefkeys::windowWidth, size.width());
}

void WindowBoundsStore::saveWindowGeometry(QPointF position, QSizeF size)
{
    if (!isOnDisplays(position))
        return;
    m_persistence.store().setDouble(prefkeys::windowPosX, position.x());
    m_persistence.store().setDouble(prefkeys::windowPosY, position.y());
    m_persistence.store().setDouble(prefkeys::windowHeight, size.height());
    m_persistence.store().setDouble(prefkeys::windowWidth, size.width());
}

} // namespace kestrine
