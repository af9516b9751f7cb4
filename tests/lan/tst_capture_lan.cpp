// Two copies on a LAN of namespaces sharing one X display of two screens (run under
// tests/support/xvfb.sh and tests/support/lan.sh 2): A pairs with B and asks it for captures; B
// grabs the real screen and pushes the PNG into A's gallery. The test process shows the windows
// both grab and sends nothing.

#include "support/PatternWindow.h"
#include "support/node/NodeProcess.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace kestrine::test;

namespace {

const QColor kBackdrop(30, 160, 90);
const QColor kWindow(200, 60, 30);

QString text(const nlohmann::json &value) { return QString::fromStdString(value.get<std::string>()); }

QStringList networkLog(NodeProcess &node)
{
    QStringList lines;
    for (const auto &line : node.command(QStringLiteral("log")).value("lines", nlohmann::json::array()))
        lines << text(line);
    return lines;
}

QStringList galleryFiles(const NodeProcess &node)
{
    return QDir(QDir(node.home()).filePath(QStringLiteral("gallery"))).entryList(QDir::Files | QDir::Hidden);
}

// What A's preferences file holds under "gallery_items", each entry decoded.
QList<nlohmann::json> storedGalleryItems(const NodeProcess &node)
{
    QFile file(QDir(node.home()).filePath(QStringLiteral("preferences.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto preferences = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    QList<nlohmann::json> items;
    if (preferences.is_object() && preferences.contains("gallery_items"))
        for (const auto &entry : preferences["gallery_items"])
            items << nlohmann::json::parse(entry.get<std::string>(), nullptr, false);
    return items;
}

} // namespace

class TestCaptureLan : public QObject {
    Q_OBJECT

    std::unique_ptr<NodeProcess> m_a, m_b;
    PatternWindow m_backdrop{kBackdrop};

    // Asks B for a capture from A and returns A's answer once the picture is in A's gallery.
    nlohmann::json captureFromB(const QString &options = {})
    {
        return m_a->command(QStringLiteral("capture %1 wait %2").arg(m_b->fingerprint, options), 90000);
    }

    QImage capturedImage(const nlohmann::json &answer)
    {
        return QImage(text(answer["file"]), "PNG").convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        showAt(m_backdrop, QGuiApplication::primaryScreen()->geometry());
        m_a = std::make_unique<NodeProcess>(lanNodeName(1), QStringList{QStringLiteral("alias=Alpha")});
        m_b = std::make_unique<NodeProcess>(lanNodeName(2),
                                            QStringList{QStringLiteral("alias=Beta"), QStringLiteral("capture=real")});
        QVERIFY(!m_a->fingerprint.isEmpty() && !m_b->fingerprint.isEmpty());
        m_b->command(QStringLiteral("approval approve"));
        const auto paired = m_a->command(QStringLiteral("pair %1 %2").arg(lanNodeAddress(2)).arg(m_b->port), 30000);
        QVERIFY2(paired.value("found", false), qPrintable(m_a->logText()));
    }

    void cleanupTestCase()
    {
        m_a.reset();
        m_b.reset();
    }

    void theWholeScreenArrivesInTheAskersGallery()
    {
        const auto answer = captureFromB();
        QVERIFY2(answer.contains("file"), qPrintable(QString::fromStdString(answer.dump()) + m_a->logText()));
        const QImage image = capturedImage(answer);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QSize(1920, 1080));
        QCOMPARE(image.pixelColor(100, 100), kBackdrop);
        QCOMPARE(image.pixelColor(1800, 1000), kBackdrop);

        // The item names B as its source, in memory and in the preferences file.
        const QString fileName = QFileInfo(text(answer["file"])).fileName();
        QCOMPARE(text(answer["item"]["fileName"]), fileName);
        QCOMPARE(text(answer["item"]["fingerprint"]), m_b->fingerprint);
        QCOMPARE(text(answer["item"]["alias"]), QStringLiteral("Beta"));
        bool stored = false;
        for (const auto &item : storedGalleryItems(*m_a))
            stored |= item.value("fileName", std::string()) == fileName.toStdString() &&
                      item.value("fingerprint", std::string()) == m_b->fingerprint.toStdString();
        QVERIFY(stored);
        QVERIFY2(networkLog(*m_a).contains(QStringLiteral("[TCP] %1 saved and added to Gallery").arg(fileName)),
                 qPrintable(networkLog(*m_a).join(QLatin1Char('\n'))));
        // Nothing but the picture is left in A's gallery folder (no part files).
        QCOMPARE(galleryFiles(*m_a), QStringList{fileName});
    }

    void aGrabThatFailsReachesTheAskerByName()
    {
        // B has one monitor: index 3 names none, so B's grab fails and B notifies A.
        const QStringList galleryOfB = galleryFiles(*m_b), galleryOfA = galleryFiles(*m_a);
        const auto answer = captureFromB(QStringLiteral("monitor=3"));
        QCOMPARE(text(answer["failed"]), QStringLiteral("Beta: Screen capture failed"));
        const QString notified = QStringLiteral("[TCP] Sending /NOTIFY:-1 to Alpha, %1").arg(lanNodeAddress(1));
        QVERIFY(networkLog(*m_b).contains(notified));
        // Nothing half-written on either side.
        QCOMPARE(galleryFiles(*m_b), galleryOfB);
        QCOMPARE(galleryFiles(*m_a), galleryOfA);
    }

    void monitorOneIsTheSecondScreen()
    {
        // The test's Xvfb has a second X screen of 800×600; Qt lists it after the primary one.
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        PatternWindow second(kWindow);
        second.setScreen(screens[1]);
        showAt(second, screens[1]->geometry());
        const auto answer = captureFromB(QStringLiteral("monitor=1"));
        QVERIFY2(answer.contains("file"), qPrintable(QString::fromStdString(answer.dump()) + m_b->logText()));
        const QImage image = capturedImage(answer);
        QCOMPARE(image.size(), QSize(800, 600));
        QCOMPARE(image.pixelColor(400, 300), kWindow);
    }

    void windowModeTakesTheFocusedWindow()
    {
        // Bare Xvfb has no window manager: B's grab finds the window through the input focus.
        PatternWindow focused(kWindow);
        showAt(focused, QRect(300, 200, 400, 250));
        focused.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&focused));
        QCOMPARE(text(m_a->command(QStringLiteral("set captureMode=1"))["setting"]), QStringLiteral("captureMode=1"));
        const auto answer = captureFromB();
        m_a->command(QStringLiteral("set captureMode=0"));
        QVERIFY2(answer.contains("file"), qPrintable(QString::fromStdString(answer.dump()) + m_b->logText()));
        const QImage image = capturedImage(answer);
        QCOMPARE(image.size(), QSize(400, 250));
        QCOMPARE(image.pixelColor(200, 125), kWindow);
    }

    void thePointerIsDrawnOnlyWhenTheAskerWantsIt()
    {
        const QPoint at(1200, 700);
        QCursor::setPos(at);
        QTRY_COMPARE(QCursor::pos(), at);
        QImage with, without;
        for (const bool include : {true, false}) {
            m_a->command(QStringLiteral("set includeCursor=%1").arg(include ? 1 : 0));
            const auto answer = captureFromB();
            QVERIFY2(answer.contains("file"), qPrintable(QString::fromStdString(answer.dump()) + m_b->logText()));
            (include ? with : without) = capturedImage(answer);
        }
        QCOMPARE(with.size(), without.size());
        // The pointer sits within a small box around its position; everything else is the same.
        const QRect around(at - QPoint(64, 64), QSize(128, 128));
        QVERIFY2(with.copy(around) != without.copy(around), "the pointer's area is the same with and without it");
        QPainter(&with).fillRect(around, Qt::black);
        QPainter(&without).fillRect(around, Qt::black);
        QCOMPARE(with, without);
    }

    // Last: it replaces B.
    void aCopyWithAnotherIdentityAtTheSameAddressGetsNothing()
    {
        const QString pairedFingerprint = m_b->fingerprint;
        m_b.reset();
        m_b = std::make_unique<NodeProcess>(lanNodeName(2),
                                            QStringList{QStringLiteral("alias=Beta"), QStringLiteral("capture=real")});
        QVERIFY(m_b->fingerprint != pairedFingerprint);
        const QStringList galleryOfA = galleryFiles(*m_a);

        const auto answer = m_a->command(QStringLiteral("capture %1").arg(pairedFingerprint), 90000);
        QVERIFY2(answer.value("found", false), qPrintable(QString::fromStdString(answer.dump())));
        bool refused = false;
        for (const QString &line : networkLog(*m_a))
            refused |= line.startsWith(QStringLiteral("[TCP] Error /CAPTURE Beta: "));
        QVERIFY2(refused, qPrintable(networkLog(*m_a).join(QLatin1Char('\n'))));
        // The pin failed before any byte of the request: the new copy saw no request at all.
        QVERIFY2(!m_b->logText().contains(QStringLiteral("capture"), Qt::CaseInsensitive), qPrintable(m_b->logText()));
        QCOMPARE(galleryFiles(*m_a), galleryOfA);
    }
};

QTEST_MAIN(TestCaptureLan)
#include "tst_capture_lan.moc"
