// Grab + PNG encode of a 1920×1080 X screen with realistic content, against ImageMagick's
// `import -window root` of the same screen. Rounds alternate between the two; prints the ratio
// of median times (goal ≤ 0.2) and of file sizes (goal ≤ 1.25). Run by bench/capture-png.sh on a
// private Xvfb.

#include "platform/ScreenCapture.h"
#include "platform/X11CaptureDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRasterWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdio>

using namespace kestrine;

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
        QImage small(cells[octave], cells[octave] * size.height() / size.width() + 1, QImage::Format_RGB32);
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                small.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
        painter.setOpacity(opacities[octave]);
        painter.drawImage(QRect(QPoint(0, 0), size), small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(13)) - 6;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return result;
}

class PictureWindow : public QRasterWindow {
public:
    explicit PictureWindow(QImage picture) : m_picture(std::move(picture)) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_picture); }

private:
    QImage m_picture;
};

// A document-like window: a title bar and paragraphs of text.
QImage textPage(QSize size, int seed)
{
    static const QStringList words = QStringLiteral(
        "screenshot gallery device paired capture network window monitor cursor folder settings "
        "receive session upload progress certificate fingerprint multicast discovery address port")
                                         .split(QLatin1Char(' '));
    QRandomGenerator random(seed);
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
    for (int y = 50; y < size.height() - 10; y += 18) {
        QString line;
        while (line.size() < size.width() / 8)
            line += words[random.bounded(int(words.size()))] + QLatin1Char(' ');
        painter.drawText(14, y, line);
    }
    return page;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<int> run(int rounds)
{
    QTemporaryDir dir;
    QList<double> ours;
    QList<double> theirs;
    qint64 ourSize = 0;
    qint64 theirSize = 0;
    for (int round = 0; round < rounds; ++round) {
        for (bool oursFirst : {round % 2 == 0, round % 2 != 0}) {
            if (oursFirst) {
                const QString path = dir.filePath(QStringLiteral("ours-%1.png").arg(round));
                QElapsedTimer timer;
                timer.start();
                X11CaptureDisplay display;
                co_await captureScreenToFile(display, path, true, 0);
                ours.append(timer.nsecsElapsed() / 1e6);
                ourSize = QFileInfo(path).size();
            } else {
                const QString path = dir.filePath(QStringLiteral("import-%1.png").arg(round));
                QElapsedTimer timer;
                timer.start();
                QProcess import;
                import.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
                // Keep the event loop turning: the screen's windows stay responsive as they would.
                while (import.state() != QProcess::NotRunning)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(2));
                if (import.exitCode() != 0) {
                    std::fprintf(stderr, "import failed: %s\n", import.readAllStandardError().constData());
                    co_return 1;
                }
                theirs.append(timer.nsecsElapsed() / 1e6);
                theirSize = QFileInfo(path).size();
            }
        }
        std::printf("round %d: ours %.1f ms, import %.1f ms\n", round + 1, ours.last(), theirs.last());
    }
    const double timeRatio = median(ours) / median(theirs);
    const double sizeRatio = double(ourSize) / double(theirSize);
    std::printf("median: ours %.1f ms, import %.1f ms\n", median(ours), median(theirs));
    std::printf("size: ours %lld bytes, import %lld bytes\n", ourSize, theirSize);
    std::printf("time ratio %.3f (goal <= 0.2) %s\n", timeRatio, timeRatio <= 0.2 ? "met" : "MISSED");
    std::printf("size ratio %.3f (goal <= 1.25) %s\n", sizeRatio, sizeRatio <= 1.25 ? "met" : "MISSED");
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    const QSize screen = QGuiApplication::primaryScreen()->size();

    PictureWindow wallpaper(photoLikeWallpaper(screen));
    wallpaper.setGeometry(QRect(QPoint(0, 0), screen));
    wallpaper.show();
    QList<QRect> pages{{120, 90, 760, 520}, {640, 300, 900, 600}, {1300, 120, 520, 420}};
    std::vector<std::unique_ptr<PictureWindow>> windows;
    for (int i = 0; i < pages.size(); ++i) {
        windows.push_back(std::make_unique<PictureWindow>(textPage(pages[i].size(), i + 1)));
        windows.back()->setGeometry(pages[i]);
        windows.back()->show();
    }

    int exitCode = 0;
    QTimer::singleShot(1000, [&] {
        [](int n, int &code) -> QCoro::Task<> {
            code = co_await run(n);
            QCoreApplication::exit(code);
        }(rounds, exitCode);
    });
    app.exec();
    return exitCode;
}
