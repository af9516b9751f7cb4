#pragma once

#include "core/desktop/WindowBounds.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

namespace kestrine {

// Sets the window's minimum size and its size and position at start: the saved ones when the
// saved position lies on a display that exists now, else the default size, centred by `centre`.
void initWindowBounds(QWindow &window, const WindowBoundsStore &store, QSizeF workArea,
                      const std::function<void(QWindow &)> &centre);

// Saves the window's geometry as it moves and is resized, and turns a close request (the window
// manager's or close()) into `onClose`; the window itself never closes. Saves nothing while the
// window is maximised, full-screen or minimised: that size is not the one to open with.
class WindowWatcher : public QObject {
    Q_OBJECT
public:
    WindowWatcher(QWindow *window, std::shared_ptr<WindowBoundsStore> store, std::function<void()> onClose);
    ~WindowWatcher() override;

    // Position and size, only while the window lies on the displays. Throws when the write fails.
    void saveGeometry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inNormalState() const;

    QPointer<QWindow> m_window;
    std::shared_ptr<WindowBoundsStore> m_store;
    std::function<void()> m_onClose;
};

} // namespace kestrine
