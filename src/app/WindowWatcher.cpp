#include "app/WindowWatcher.h"

#include "core/startup/Logging.h"

#include <QEvent>

namespace kestrine {

void initWindowBounds(QWindow &window, const WindowBoundsStore &store, QSizeF workArea,
                      const std::function<void(QWindow &)> &centre)
{
    window.setMinimumSize(kMinimumWindowSize.toSize());
    const WindowPlacement placement = initialWindowPlacement(store.read(), workArea, store.displays());
    window.resize(placement.size.toSize());
    // The frame position, as the centring sets and the watcher saves it: mixing frame and client
    // positions would move the window by its title bar on every run.
    if (placement.position)
        window.setFramePosition(placement.position->toPoint());
    else
        centre(window);
}

WindowWatcher::WindowWatcher(QWindow *window, std::shared_ptr<WindowBoundsStore> store, std::function<void()> onClose)
    : m_window(window), m_store(std::move(store)), m_onClose(std::move(onClose))
{
    if (m_window)
        m_window->installEventFilter(this);
}

WindowWatcher::~WindowWatcher()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

bool WindowWatcher::inNormalState() const
{
    return !(m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

void WindowWatcher::saveGeometry()
{
    if (m_window && inNormalState())
        m_store->saveWindowGeometry(m_window->framePosition(), m_window->size());
}

bool WindowWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    try {
        switch (event->type()) {
        case QEvent::Move:
            if (inNormalState())
                m_store->saveWindowPosition(m_window->framePosition());
            return false;
        case QEvent::Resize:
            if (inNormalState())
                m_store->saveWindowSize(m_window->size());
            return false;
        case QEvent::Close:
            event->ignore();
            m_onClose();
            return true;
        default:
            return false;
        }
    } catch (const std::exception &e) {
        // A failed write is not the window's business; the next move or resize tries again.
        loggers::windowWatcher.warning(QStringLiteral("Failed to save the window geometry"), QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace kestrine
