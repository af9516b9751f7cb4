// The gallery's grid of 2000 thumbnails, drawn either through the gallery's own image provider
// (decoders on a pool, a cache bounded by bytes) or through plain QML Images of file URLs with a
// sourceSize: the time to the first painted screen, to a screen three screens down, back to the
// first screen, and the resident memory. One run prints one JSON line.
//   bench_gallery_grid generate <dir> <count> <distinct> writes <count> noisy 1920x1080 screenshots
//   bench_gallery_grid provider|plain <dir> <count>     measures one grid
//   bench_gallery_grid decode <dir> <count>             decodes <count> thumbnails one after another
//   bench_gallery_grid viewer <file.png>                opens one picture the way the viewer does

#include "ui/gallery/GalleryImages.h"

#include "platform/capture/PngEncoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <unistd.h>

using namespace kestrine;

namespace {

long statusKib(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    file.open(QIODevice::ReadOnly);
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return -1;
}

QString fileName(int i) { return QStringLiteral("Screenshot_%1.png").arg(i, 4, 10, QLatin1Char('0')); }

// A screenshot-like picture: a gradient, boxes and noise, different for every index.
bool generateOne(const QString &dir, int i)
{
    QRandomGenerator rng(static_cast<quint32>(42 + i));
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor::fromHsv(static_cast<int>(rng.bounded(360)), 120, 200));
    gradient.setColorAt(1, QColor::fromHsv(static_cast<int>(rng.bounded(360)), 160, 90));
    painter.fillRect(image.rect(), gradient);
    for (int b = 0; b < 12; ++b)
        painter.fillRect(static_cast<int>(rng.bounded(1700)), static_cast<int>(rng.bounded(900)),
                         static_cast<int>(rng.bounded(600)), static_cast<int>(rng.bounded(400)),
                         QColor::fromRgb(rng.generate()));
    painter.end();
    for (int y = 0; y < 1080; y += 2) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 1920; x += 3)
            row[x] ^= rng.generate() & 0x001F1F1F;
    }
    QFile file(QDir(dir).filePath(fileName(i)));
    return file.open(QIODevice::WriteOnly) && file.write(encodeScreenPng(image, 4)) > 0;
}

// Written on all cores: one at a time takes minutes for 2000. Only `distinct` pictures are
// written (2000 take 4.6 GB); the other names are hard links to them. Each name is decoded on its
// own all the same: both grids key their pictures by name.
int generate(const QString &dir, int count, int distinct)
{
    QDir().mkpath(dir);
    distinct = std::clamp(distinct, 1, count);
    std::atomic<int> failed{0};
    QThreadPool pool;
    for (int i = 0; i < distinct; ++i)
        pool.start([&dir, &failed, i] {
            if (!generateOne(dir, i))
                failed.fetch_add(1);
        });
    pool.waitForDone();
    for (int i = distinct; i < count; ++i) {
        const QByteArray from = QFile::encodeName(QDir(dir).filePath(fileName(i % distinct)));
        const QByteArray to = QFile::encodeName(QDir(dir).filePath(fileName(i)));
        if (::link(from.constData(), to.constData()) != 0)
            failed.fetch_add(1);
    }
    return failed.load() == 0 ? 0 : 1;
}

const char *kGrid = R"(
import QtQuick
GridView {
    id: grid
    width: 1920; height: 1040
    property bool viaProvider: true
    property string folder
    property int count: 0
    property int columns: 6
    cellWidth: Math.floor(width / columns); cellHeight: cellWidth
    cacheBuffer: cellHeight
    model: count
    property int ready: 0
    function visibleReady() {
        let total = 0, done = 0
        for (let i = 0; i < contentItem.children.length; ++i) {
            const tile = contentItem.children[i]
            if (!tile.picture || !tile.visible) continue
            if (tile.y + tile.height <= contentY || tile.y >= contentY + height) continue
            total += 1
            if (tile.picture.status === Image.Ready) done += 1
        }
        return total > 0 && done === total
    }
    delegate: Item {
        required property int index
        property alias picture: image
        width: grid.cellWidth; height: grid.cellHeight
        Image {
            id: image
            anchors.fill: parent; anchors.margins: 12
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 500
            source: grid.viaProvider ? "image://thumbs/" + index + "/0"
                                     : "file://" + grid.folder + "/Screenshot_" + String(index).padStart(4, "0") + ".png"
        }
    }
}
)";

// Runs the event loop for `ms`, as the program's own loop runs. Not processEvents(): outside of
// an event loop, the views' deleteLater() never happens, so tiles scrolled past stay alive and
// never cancel their pictures.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits (spinning the loop) until the grid's visible tiles are decoded and one more frame is out.
double untilPainted(QQuickView &view, QQuickItem *grid, const QElapsedTimer &clock)
{
    for (;;) {
        spin(5);
        // A function declared in QML returns a QVariant: asked for a bool, the call fails and
        // says nothing.
        QVariant ready;
        if (!QMetaObject::invokeMethod(grid, "visibleReady", Q_RETURN_ARG(QVariant, ready))) {
            std::fprintf(stderr, "visibleReady() could not be called\n");
            std::exit(1);
        }
        if (ready.toBool())
            break;
    }
    std::atomic<bool> swapped{false};
    auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    view.update();
    while (!swapped)
        spin(5);
    QObject::disconnect(connection);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int measureGrid(bool viaProvider, const QString &dir, int count)
{
    QQuickView view;
    if (viaProvider) {
        // The program's own provider, as the gallery page uses it.
        auto library = std::make_shared<ImageLibrary>();
        QHash<QString, QString> paths;
        for (int i = 0; i < count; ++i)
            paths.insert(QString::number(i), QDir(dir).filePath(fileName(i)));
        library->setPaths(paths);
        view.engine()->addImageProvider(QStringLiteral("thumbs"),
                                        new GalleryImageProvider(library, ImageLibrary::Kind::thumbnail));
    }
    QQmlComponent component(view.engine());
    component.setData(kGrid, QUrl());
    auto *grid = qobject_cast<QQuickItem *>(component.create());
    if (!grid) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    grid->setProperty("viaProvider", viaProvider);
    grid->setProperty("folder", QDir(dir).absolutePath());
    grid->setProperty("count", count);
    view.setContent(QUrl(), &component, grid);
    view.resize(1920, 1040);
    const long rssStart = statusKib("VmRSS");
    QElapsedTimer clock;
    // The first frame of the window (tiles still empty): the part of the first paint that no
    // decoder can shorten.
    // Told on the render thread.
    std::atomic<qint64> firstFrame{-1};
    auto frames = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
        qint64 none = -1;
        firstFrame.compare_exchange_strong(none, clock.nsecsElapsed());
    });
    clock.start();
    view.show();
    const double first = untilPainted(view, grid, clock);
    QObject::disconnect(frames);
    const long rssFirst = statusKib("VmRSS");

    const qreal screen = grid->height();
    clock.restart();
    grid->setProperty("contentY", 3 * screen);
    const double threeDown = untilPainted(view, grid, clock);

    // To the end a screen at a time, as a fast scroll would pass them, then back to the top.
    const qreal end = grid->property("contentHeight").toReal() - screen;
    clock.restart();
    for (qreal y = 3 * screen; y < end; y += screen) {
        grid->setProperty("contentY", y);
        spin(16);
    }
    grid->setProperty("contentY", end);
    const double toEnd = untilPainted(view, grid, clock);
    clock.restart();
    grid->setProperty("contentY", 0);
    const double back = untilPainted(view, grid, clock);

    std::printf("{\"mode\": \"%s\", \"frame_ms\": %.1f, \"first_ms\": %.1f, \"three_down_ms\": %.1f, \"to_end_ms\": %.1f, "
                "\"back_ms\": %.1f, \"rss_start_kib\": %ld, \"rss_first_kib\": %ld, \"rss_end_kib\": %ld, "
                "\"peak_kib\": %ld}\n",
                viaProvider ? "provider" : "plain", static_cast<double>(firstFrame.load()) / 1e6, first, threeDown, toEnd, back, rssStart, rssFirst,
                statusKib("VmRSS"), statusKib("VmHWM"));
    delete grid;
    return 0;
}

// The viewer's page: the file decoded to fit a 1920x1040 window's box (the viewer's box: 48 px
// in, and 72 more for the bars above and below), through the page provider.
int measureViewer(const QString &path)
{
    QQuickView view;
    auto library = std::make_shared<ImageLibrary>();
    library->setPaths({{QStringLiteral("x"), path}});
    view.engine()->addImageProvider(QStringLiteral("pages"), new GalleryImageProvider(library, ImageLibrary::Kind::page));
    QQmlComponent component(view.engine());
    component.setData(R"(
import QtQuick
Rectangle {
    width: 1920; height: 1040; color: "black"
    property alias status: image.status
    property alias source: image.source
    Image {
        id: image
        x: 48; y: 120; width: parent.width - 96; height: parent.height - 240
        fillMode: Image.PreserveAspectFit; asynchronous: true
        sourceSize.width: width; sourceSize.height: height
        source: ""
    }
}
)", QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    view.setContent(QUrl(), &component, root);
    view.resize(1920, 1040);
    // The window is up and drawn first: what is measured is the picture alone.
    std::atomic<bool> swapped{false};
    QObject::connect(&view, &QQuickWindow::frameSwapped, [&swapped] { swapped = true; });
    view.show();
    while (!swapped)
        spin(5);
    spin(200);
    const long rssStart = statusKib("VmRSS");
    QElapsedTimer clock;
    clock.start();
    root->setProperty("source", QUrl(QStringLiteral("image://pages/x/0")));
    while (root->property("status").toInt() != 1)
        spin(5);
    swapped = false;
    view.update();
    while (!swapped)
        spin(5);
    const double opened = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    const long rss = statusKib("VmRSS");
    const long peak = statusKib("VmHWM");
    // The decode alone, on this thread, of the same file to the same box: what no drawing adds.
    clock.restart();
    const QImage page = ImageLibrary::decode(ImageLibrary::Kind::page, path, QSize(1920 - 96, 1040 - 240));
    const double decoded = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("{\"mode\": \"viewer\", \"open_ms\": %.1f, \"decode_ms\": %.1f, \"page\": \"%dx%d\", "
                "\"rss_start_kib\": %ld, \"rss_kib\": %ld, \"peak_kib\": %ld}\n",
                opened, decoded, page.width(), page.height(), rssStart, rss, peak);
    delete root;
    return 0;
}

// One thumbnail decode after another on one thread: the cost a decoder pays per tile.
int measureDecode(const QString &dir, int count)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        if (ImageLibrary::decode(ImageLibrary::Kind::thumbnail, QDir(dir).filePath(fileName(i)), QSize(500, 0)).isNull())
            return 1;
    std::printf("{\"mode\": \"decode\", \"thumbnail_ms\": %.1f, \"threads\": %d}\n",
                static_cast<double>(clock.nsecsElapsed()) / 1e6 / count, ImageLibrary().pool().maxThreadCount());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("generate"))
        return generate(args[1], args[2].toInt(), args[3].toInt());
    if (args.size() == 3 && (args[0] == QLatin1String("provider") || args[0] == QLatin1String("plain")))
        return measureGrid(args[0] == QLatin1String("provider"), args[1], args[2].toInt());
    if (args.size() == 3 && args[0] == QLatin1String("decode"))
        return measureDecode(args[1], args[2].toInt());
    if (args.size() == 2 && args[0] == QLatin1String("viewer"))
        return measureViewer(args[1]);
    std::fprintf(stderr, "usage: bench_gallery_grid generate <dir> <count> <distinct> | provider|plain|decode <dir> <count> | viewer <file.png>\n");
    return 2;
}
