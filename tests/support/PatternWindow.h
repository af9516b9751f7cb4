#pragma once

// Windows of known colours for tests that grab a real X screen.

#include <QPainter>
#include <QRasterWindow>
#include <QTest>

namespace kestrine::test {

// A window painted in two halves of known colours (one colour when both are the same).
class PatternWindow : public QRasterWindow {
public:
    PatternWindow(QColor left, QColor right) : m_left(left), m_right(right) {}
    explicit PatternWindow(QColor colour) : PatternWindow(colour, colour) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), m_left);
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), m_right);
    }

private:
    QColor m_left;
    QColor m_right;
};

// Shows the window and waits until the server has its painted frame.
inline void showAt(QWindow &window, const QRect &geometry)
{
    window.setGeometry(geometry);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Let the painted frame reach the server before anything grabs it.
    QTest::qWait(200);
}

} // namespace kestrine::test
