// Grab + PNG encode of a 1920×1080 X screen with realistic content, against ImageMagick's
// `import -window root` of the same screen. Rounds alternate between the two; prints the ratio
// of median times (goal ≤ 0.2) and of file sizes (goal ≤ 1.25). Run by bench/capture-png.sh on a
// private Xvfb.
//
// With --grab <file> it only grabs the screen as it is (content shown by another process) into
// that PNG once and prints the milliseconds it took: the grab half of bench/transfer.sh's baseline.

#include "platform/capture/ScreenCapture.h"
#include "platform/capture/X11CaptureDisplay.h"
#include "screen_content.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdio>

using namespace kestrine;

namespace {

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
                ours.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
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
                theirs.append(static_cast<double>(timer.nsecsElapsed()) / 1e6);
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

// One grab after an untimed one: the baseline should not carry a cold process's first-time costs
// (thread pool, X connection set-up) that a running copy of the program has long paid.
QCoro::Task<int> grabOnce(QString path)
{
    QElapsedTimer timer;
    try {
        for (int attempt = 0; attempt < 2; ++attempt) {
            timer.start();
            X11CaptureDisplay display;
            co_await captureScreenToFile(display, path, true, 0);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "grab failed: %s\n", error.what());
        co_return 1;
    }
    std::printf("%.1f\n", static_cast<double>(timer.nsecsElapsed()) / 1e6);
    co_return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    int exitCode = 0;
    if (argc == 3 && QByteArray(argv[1]) == "--grab") {
        QTimer::singleShot(0, [&] {
            [](QString path, int &code) -> QCoro::Task<> {
                code = co_await grabOnce(path);
                QCoreApplication::exit(code);
            }(QString::fromLocal8Bit(argv[2]), exitCode);
        });
        app.exec();
        return exitCode;
    }

    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    bench::ScreenContent content(QGuiApplication::primaryScreen()->size());
    QTimer::singleShot(1000, [&] {
        [](int n, int &code) -> QCoro::Task<> {
            code = co_await run(n);
            QCoreApplication::exit(code);
        }(rounds, exitCode);
    });
    app.exec();
    return exitCode;
}
