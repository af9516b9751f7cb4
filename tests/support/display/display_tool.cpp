// Small helpers the display tests run on a test's own X display, each in a process of its own:
//   display_tool grab <out.png> [x y w h]   writes the first X screen (or that part of it) to a PNG
//   display_tool drag <x> <y> <file>...     shows a source window at x,y; a press on it drags the files
//   display_tool window <file.qml>          shows a QML window (the harness's own test window)
//   display_tool clipboard <out.png>        prints the clipboard's formats, writes its image/png data
//   display_tool pixel <file.png> <x> <y>   prints the colour of one pixel of an image, #rrggbb
// The grab and the drag source stay out of the accessibility tree, so the tree is the program's alone.

#include <QClipboard>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

int grab(const QString &out, const QRect &area)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "no screen\n");
        return 1;
    }
    const QPixmap shot = area.isValid() ? screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                        : screen->grabWindow(0);
    if (!shot.save(out, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// What another program put on the clipboard: its formats on stdout, its PNG (if any) in `out`.
int readClipboard(const QString &out)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return 1;
    for (const QString &format : data->formats())
        std::printf("%s\n", qPrintable(format));
    const QByteArray png = data->data(QStringLiteral("image/png"));
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        return 1;
    return png.isEmpty() ? 1 : 0;
}

// Starts a drag of its files when pressed and prints the action the target accepted ("copy",
// "move", "link" or "ignore") once the drag is over.
class DragSource : public QRasterWindow {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(0x30, 0x60, 0x90));
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(), size()), Qt::AlignCenter, QStringLiteral("%1 files").arg(m_urls.size()));
    }

    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls(m_urls);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        const char *name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "ignore";
        std::printf("dropped %s\n", name);
        std::fflush(stdout);
        // The target fetches the data only after the drop, from this process: stay a while.
        QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(0); });
    }

private:
    QList<QUrl> m_urls;
};

int pixel(const QString &path, int x, int y)
{
    const QImage image(path);
    if (!image.valid(x, y)) {
        std::fprintf(stderr, "%s has no pixel %d,%d\n", qPrintable(path), x, y);
        return 1;
    }
    std::printf("%s\n", qPrintable(image.pixelColor(x, y).name()));
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: display_tool grab <out.png> [x y w h] | drag <x> <y> <file>... | window <file.qml>"
                         " | clipboard <out.png> | pixel <file.png> <x> <y>\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Only the harness's own window joins the accessibility tree; the helpers stay out of it.
    if (argc < 2 || qstrcmp(argv[1], "window") != 0)
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.first();

    if (command == QLatin1String("grab") && args.size() == 2)
        return grab(args[1], QRect());
    if (command == QLatin1String("grab") && args.size() == 6)
        return grab(args[1], QRect(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt()));

    if (command == QLatin1String("drag") && args.size() >= 4) {
        QList<QUrl> urls;
        for (const QString &file : args.mid(3))
            urls.append(QUrl::fromLocalFile(file));
        DragSource source(urls);
        source.setGeometry(args[1].toInt(), args[2].toInt(), 160, 120);
        source.setTitle(QStringLiteral("drag source"));
        source.show();
        std::printf("shown\n");
        std::fflush(stdout);
        return app.exec();
    }

    if (command == QLatin1String("clipboard") && args.size() == 2)
        return readClipboard(args[1]);
    if (command == QLatin1String("pixel") && args.size() == 4)
        return pixel(args[1], args[2].toInt(), args[3].toInt());
    if (command == QLatin1String("window") && args.size() == 2) {
        QQmlApplicationEngine engine;
        engine.load(QUrl::fromLocalFile(args[1]));
        if (engine.rootObjects().isEmpty())
            return 1;
        return app.exec();
    }
    return usage();
}
