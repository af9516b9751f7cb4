/*
 * Builds the fixed screen the capture benchmarks grab: one wallpaper window covering the whole
 * screen and three text windows placed over it. Each is a PictureWindow that paints a precomputed
 * image at its origin. photoLikeWallpaper and textPage draw those images from seeded random
 * generators, so the same content is laid out on every run. ScreenContent owns the windows, and
 * they stay mapped for as long as the object lives.
 */
#include "screen_content.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace kestrine::bench {

namespace {

// Smooth colour fields at several scales plus fine grain: statistics close to a photograph's,
// which a flat or purely synthetic picture would not have.
QImage photoLikeWallpaper(QSize size)
{
    QRandomGenerator random(20261217);
    QImage result(size, QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    const int cells[] = {4, 12, 40, 160, 480};
    const qreal opacities[] = {1.0, 0.4, 0.3, 0.25, 0.2};
    for (int octave = 0; octave < 5; ++octave) {
        // Each octave is a coarse grid of random colours scaled up to the screen; for 1920x1080
        // and 40 cells the grid is 40 by 40*1080/1920+1 = 23, and the +1 keeps at least one row.
        QImage small(cells[octave], cells[octave] * size.height() / size.width() + 1, QImage::Format_RGB32);
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                small.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
        // The first octave is opaque and hides the black fill; finer octaves blend over it with
        // less weight.
        painter.setOpacity(opacities[octave]);
        painter.drawImage(QRect(QPoint(0, 0), size), small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // bounded(13) gives 0..12, so the grain is -6..+6, added equally to all three channels
            // and clamped to 0..255.
            const int grain = int(random.bounded(13)) - 6;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return result;
}

// A document-like window: a title bar and paragraphs of text.
QImage textPage(QSize size, int seed)
{
    static const QStringList words = QStringLiteral(
        "screenshot gallery device paired capture network window monitor cursor folder settings "
        "receive session upload progress certificate fingerprint multicast discovery address port")
                                         .split(QLatin1Char(' '));
    QRandomGenerator random(static_cast<quint32>(seed));
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 248));
    QPainter painter(&page);
    painter.fillRect(0, 0, size.width(), 28, QColor(60, 70, 90));
    painter.setPen(Qt::white);
    painter.drawText(10, 19, QStringLiteral("Notes %1 — Kestrine").arg(seed));
    painter.setPen(QColor(30, 30, 30));
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    // Baselines every 18 px, starting below the 28 px title bar and stopping 10 px above the
    // bottom edge.
    for (int y = 50; y < size.height() - 10; y += 18) {
        QString line;
        // At least width/8 characters per line, e.g. 95 for a 760 px page; drawText does not wrap,
        // so the image edge clips the rest.
        while (line.size() < size.width() / 8)
            line += words[random.bounded(int(words.size()))] + QLatin1Char(' ');
        painter.drawText(14, y, line);
    }
    return page;
}

} // namespace

void PictureWindow::paintEvent(QPaintEvent *)
{
    // Drawn unscaled at the origin; the window's geometry is set to the image's size, so the
    // picture fills it exactly.
    QPainter(this).drawImage(0, 0, m_picture);
}

ScreenContent::ScreenContent(QSize screen)
{
    m_windows.push_back(std::make_unique<PictureWindow>(photoLikeWallpaper(screen)));
    m_windows.back()->setGeometry(QRect(QPoint(0, 0), screen));
    const QList<QRect> pages{{120, 90, 760, 520}, {640, 300, 900, 600}, {1300, 120, 520, 420}};
    for (int i = 0; i < pages.size(); ++i) {
        // Seeds 1 to 3 give each page its own title number and word sequence.
        m_windows.push_back(std::make_unique<PictureWindow>(textPage(pages[i].size(), i + 1)));
        m_windows.back()->setGeometry(pages[i]);
    }
    // Shown in order, so the wallpaper stays beneath: Xvfb has no window manager to restack.
    for (const auto &window : m_windows)
        window->show();
}

} // namespace kestrine::bench
