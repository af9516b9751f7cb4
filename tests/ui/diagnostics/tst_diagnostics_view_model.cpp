/*
 * Tests the diagnostics view model over a UI fixture with injected sources. Device information and
 * displays are fixed, and clipboard writes are collected in a list so copies can be read back. The
 * log follows the network log notifier, and copyInfo and copyLog fill the clipboard and show a
 * snackbar. confirmResetAllData asks through the fixture's dialogs before deleting the gallery and
 * the stored gallery path. Dialog answers are queued on the fixture before the call that opens the
 * dialog.
 */
#include "ui/diagnostics/DiagnosticsViewModel.h"

#include "support/AwaitTask.h"
#include "support/StoreTestSupport.h"
#include "support/UiFixture.h"

#include "network/NetworkLog.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Extends the UI fixture with fixed sources and a clipboard that records each copied text.
struct DiagnosticsFixture : UiFixture {
    QStringList clipboard;
    DiagnosticsViewModel::Sources sources()
    {
        DiagnosticsViewModel::Sources s;
        s.deviceInformation = [] { return QStringLiteral("{product: Test}"); };
        s.displays = [] { return QList<DisplayFacts>{{QStringLiteral("0"), QStringLiteral("Virtual-1"), {1920, 1080}, {0, 0}, {1920, 1040}, 1.0}}; };
        // The lambda captures this, so the sources must not outlive the fixture.
        s.copyToClipboard = [this](const QString &text) { clipboard << text; };
        return s;
    }
    QString gallery() { return container.read(persistenceProvider).galleryPath(); }
    // Writes a small file so that a reset's deletion can be seen through QFile::exists.
    void touch(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
};

} // namespace

class DiagnosticsViewModelTest : public QObject {
    Q_OBJECT
private slots:
    void logCopyAndClear();
    void infoShowsAndCopiesTheSections();
    void reset_data();
    void reset();
    void refusedResetIsReported();
};

void DiagnosticsViewModelTest::logCopyAndClear()
{
    DiagnosticsFixture f;
    DiagnosticsViewModel vm(f.ui, f.sources());
    QVERIFY(vm.logEmpty());
    // The spy is made after the first check so it counts only changes caused by the added lines.
    QSignalSpy empty(&vm, &DiagnosticsViewModel::logEmptyChanged);
    NetworkLogNotifier &log = f.container.read(networkLogProvider);
    log.addLog(QStringLiteral("[TCP] Received /CAPTURE from 127.0.0.1"));
    log.addLog(QStringLiteral("Discovered <b>peer</b>"));
    QVERIFY(!vm.logEmpty());
    // At least one signal is required, since more than one may fire as lines arrive.
    QVERIFY(empty.count() >= 1);

    vm.copyLog();
    QCOMPARE(f.clipboard.size(), 1);
    const QStringList lines = f.clipboard[0].split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // Each copied line is the log text prefixed with a bracketed hh:mm:ss time.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] \\[TCP\\] Received /CAPTURE from 127\\.0\\.0\\.1$"))
                 .match(lines[0]).hasMatch(), qPrintable(lines[0]));
    // Markup in a log line is copied as plain text.
    QVERIFY(lines[1].endsWith(QStringLiteral("] Discovered <b>peer</b>")));
    QCOMPARE(f.snackbars.text(), QStringLiteral("Copied to clipboard"));
    QVERIFY(!f.snackbars.isError());

    vm.clearLog();
    // Clearing from the view model empties the notifier itself.
    QVERIFY(log.state().isEmpty());
    QVERIFY(vm.logEmpty());
}

void DiagnosticsViewModelTest::infoShowsAndCopiesTheSections()
{
    DiagnosticsFixture f;
    f.container.read(settingsProvider).setDeviceName(QStringLiteral("Desk"));
    DiagnosticsViewModel vm(f.ui, f.sources());
    const QVariantList sections = vm.infoSectionList();
    // The sections come in the same order as in the diagnostics info tests: device name first,
    // system info at 5 and displays at 6.
    QCOMPARE(sections.size(), 8);
    QCOMPARE(sections[0].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Desk"));
    QCOMPARE(sections[5].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("{product: Test}"));
    QVERIFY(sections[6].toMap().value(QStringLiteral("text")).toString().startsWith(QStringLiteral("{\"id\":\"0\",\"name\":\"Virtual-1\"")));
    QVERIFY(sections[3].toMap().value(QStringLiteral("text")).toString().startsWith(QStringLiteral("Linux\n")));

    QSignalSpy info(&vm, &DiagnosticsViewModel::infoChanged);
    // Changing a setting after construction must update the sections, not only the first read.
    f.container.read(settingsProvider).setPort(50001);
    QVERIFY(info.count() >= 1);
    QCOMPARE(vm.infoSectionList()[2].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("50001"));

    vm.copyInfo();
    QCOMPARE(f.clipboard.size(), 1);
    // Sections are copied as title and text, separated by blank lines.
    QVERIFY(f.clipboard[0].startsWith(QStringLiteral("Device name\nDesk\n\nIP\n")));
    QVERIFY(f.clipboard[0].contains(QStringLiteral("\n\nPort\n50001\n\n")));
    QVERIFY(f.clipboard[0].contains(QStringLiteral("\n\nSystem info\n{product: Test}\n\n")));
    QCOMPARE(f.snackbars.text(), QStringLiteral("Copied to clipboard"));
}

void DiagnosticsViewModelTest::reset_data()
{
    // Each row's answer goes into the fixture's dialog queue: false, no value, or true.
    QTest::addColumn<QVariant>("answer"); // invalid: dismissed
    QTest::addColumn<bool>("reset");
    QTest::newRow("declined") << QVariant(false) << false;
    QTest::newRow("dismissed") << QVariant() << false;
    QTest::newRow("accepted") << QVariant(true) << true;
}

void DiagnosticsViewModelTest::reset()
{
    QFETCH(QVariant, answer);
    QFETCH(bool, reset);
    DiagnosticsFixture f;
    const QString image = QDir(f.gallery()).filePath(QStringLiteral("a.png"));
    f.touch(image);
    f.dialogs.answers.push_back(answer);
    DiagnosticsViewModel vm(f.ui, f.sources());

    test::await(confirmResetAllData(QPointer(&vm)));

    QCOMPARE(f.dialogs.lastFile(), QStringLiteral("ConfirmDialog.qml"));
    QCOMPARE(f.dialogs.opened[0].properties.value(QStringLiteral("title")).toString(), QStringLiteral("Reset settings?"));
    // Only an accepted dialog deletes the gallery file and the stored gallery_path.
    QCOMPARE(QFile::exists(image), !reset);
    QCOMPARE(f.container.read(persistenceProvider).store().contains(QStringLiteral("gallery_path")), !reset);
    // A reset shows no snackbar for any answer, so the refused case below is the only one that
    // reports.
    QVERIFY(!f.snackbars.isShown());
}

void DiagnosticsViewModelTest::refusedResetIsReported()
{
    DiagnosticsFixture f;
    // A gallery path that names the home folder: never deleted, and the user is told.
    QTemporaryDir fakeHome;
    // HOME points at a temporary folder, so the refused path is that folder and the real home is
    // never touched.
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(fakeHome.path()));
    const QString homeFile = QDir(fakeHome.path()).filePath(QStringLiteral("letter.txt"));
    f.touch(homeFile);
    f.container.read(persistenceProvider).store().setString(QStringLiteral("gallery_path"), fakeHome.path());
    f.dialogs.answers.push_back(QVariant(true));
    DiagnosticsViewModel vm(f.ui, f.sources());

    test::await(confirmResetAllData(QPointer(&vm)));
    // HOME is restored before any check, since a failing check leaves the test at once.
    qputenv("HOME", realHome);

    QVERIFY(QFile::exists(homeFile));
    QVERIFY(f.snackbars.isError());
    // The error snackbar text is "Error: " followed by the refused path.
    QCOMPARE(f.snackbars.text(), QStringLiteral("Error: ") + fakeHome.path());
}

QTEST_MAIN(DiagnosticsViewModelTest)
#include "tst_diagnostics_view_model.moc"
