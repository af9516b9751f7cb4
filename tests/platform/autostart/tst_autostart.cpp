/*
 * Checks AutostartEntry and quotedExecPath: how a program path is quoted for the entry's Exec line
 * or refused, how apply(true/false) writes, keeps, rewrites or removes the one entry file, and
 * that a second apply changes nothing. Failures answer false, leave the folder as it was and log
 * one record. The last test hands the written entry to GLib's gio launcher and reads back the
 * arguments the program received, so the quoting is checked end to end and not only as text.
 */
#include "platform/autostart/AutostartEntry.h"

#include "support/LogRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrine;
using kestrine::test::LogRecorder;

namespace {
// Answers the file's bytes, or the marker "<absent>" when it cannot be opened, so a missing file
// compares like any other content in the table rows.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// Parent folders are made first, so a nested entry path can be written into a fresh temporary
// folder; a failed QVERIFY here returns from this helper only.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Builds the exact bytes expected for an entry whose Exec value is already quoted; "/startup"
// always follows the program path.
QByteArray entryNaming(const QByteArray &exec)
{
    return "[Desktop Entry]\nType=Application\nName=Kestrine\nExec=" + exec + " /startup\nIcon=kestrine\n";
}
} // namespace

class TestAutostart : public QObject {
    Q_OBJECT
private slots:
    // An empty expected string means quotedExecPath must refuse the path and answer no value.
    void quoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/usr/bin/kestrine" << "\"/usr/bin/kestrine\"";
        QTest::newRow("blank") << "/opt/my apps/kestrine" << "\"/opt/my apps/kestrine\"";
        // A backslash for the quoting rule, doubled by the entry's string escaping.
        QTest::newRow("double quote") << "/opt/a\"b/kestrine" << "\"/opt/a\\\\\"b/kestrine\"";
        // "$" and "`" get the same doubled backslash as the double quote, so "/opt/$x" appears as
        // "/opt/", two backslashes, then "$x".
        QTest::newRow("dollar and backquote") << "/opt/$x`y`/kestrine" << "\"/opt/\\\\$x\\\\`y\\\\`/kestrine\"";
        // A single quote and non-ASCII letters need no escape inside the double quotes.
        QTest::newRow("single quote") << "/home/o'neil/kestrine" << "\"/home/o'neil/kestrine\"";
        QTest::newRow("non-ASCII") << "/home/zoë/kestrine" << "\"/home/zoë/kestrine\"";
        // From here on, every row is refused: an empty path, "%", a backslash and the control
        // characters.
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("percent") << "/opt/100%/kestrine" << QString();
        QTest::newRow("backslash") << "/opt/a\\b/kestrine" << QString();
        // The line break would end the Exec line and start a second Exec key in the entry.
        QTest::newRow("line break") << "/opt/a\nExec=/bin/evil/kestrine" << QString();
        QTest::newRow("tab") << "/opt/a\tb/kestrine" << QString();
        QTest::newRow("delete character") << "/opt/a\x7f/kestrine" << QString();
    }
    void quoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        const std::optional<QString> result = quotedExecPath(path);
        // value_or turns a refusal into an empty string, so one comparison covers both outcomes.
        QCOMPARE(result.value_or(QString()), quoted);
        // Tells a refused path apart from one that quotes to an empty string.
        QCOMPARE(result.has_value(), !quoted.isEmpty());
    }

    // on/off against what the folder holds: written, left as it is, rewritten, removed.
    void matrix_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QByteArray>("before"); // "<absent>" for no file
        QTest::addColumn<QByteArray>("after");
        // The entry the constructor's path should produce; every "on" row ends with exactly these
        // bytes.
        const QByteArray ours = entryNaming("\"/opt/kestrine/bin/kestrine\"");
        QTest::newRow("on, absent") << true << QByteArray("<absent>") << ours;
        QTest::newRow("on, present") << true << ours << ours;
        // An entry naming another executable is replaced, not kept.
        QTest::newRow("on, names the build tree") << true << entryNaming("\"/home/me/src/build/kestrine\"") << ours;
        QTest::newRow("on, hand-edited") << true << QByteArray("[Desktop Entry]\nHidden=true\n") << ours;
        QTest::newRow("off, present") << false << ours << QByteArray("<absent>");
        QTest::newRow("off, absent") << false << QByteArray("<absent>") << QByteArray("<absent>");
    }
    void matrix()
    {
        QFETCH(bool, enable);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // Each row gets a fresh folder, and "autostart" does not exist yet, so the "on, absent"
        // row needs apply to create it.
        QTemporaryDir config;
        const QString folder = QDir(config.path()).filePath(QStringLiteral("autostart"));
        const AutostartEntry entry(folder, QStringLiteral("/opt/kestrine/bin/kestrine"));
        // The entry file name is fixed, whatever the program path.
        QCOMPARE(entry.filePath(), QDir(folder).filePath(QStringLiteral("kestrine.desktop")));
        if (before != "<absent>")
            writeFile(entry.filePath(), before);

        QVERIFY(entry.apply(enable));
        QCOMPARE(readAll(entry.filePath()), after);
        // A second call finds what it wants and changes nothing.
        const QDateTime modified = QFileInfo(entry.filePath()).lastModified();
        // The pause means a rewrite by the second apply would show a later modification time than
        // the one recorded.
        QTest::qWait(20);
        QVERIFY(entry.apply(enable));
        QCOMPARE(readAll(entry.filePath()), after);
        // For the "<absent>" rows both reads give an invalid time, which compare equal.
        QCOMPARE(QFileInfo(entry.filePath()).lastModified(), modified);
    }

    // A path the launchers would refuse answers false and leaves the folder as it was.
    void unusablePathAnswersFalse()
    {
        QTemporaryDir config;
        const QString folder = QDir(config.path()).filePath(QStringLiteral("autostart"));
        const QByteArray old = entryNaming("\"/usr/bin/kestrine\"");
        writeFile(QDir(folder).filePath(QStringLiteral("kestrine.desktop")), old);
        // "%" makes quotedExecPath refuse this path, as in the "percent" quoting row.
        const AutostartEntry entry(folder, QStringLiteral("/opt/100%/kestrine"));
        LogRecorder log;
        QVERIFY(!entry.apply(true));
        // A refused path leaves the earlier entry in place rather than deleting it.
        QCOMPARE(readAll(entry.filePath()), old);
        QCOMPARE(log.records().size(), 1);
        QCOMPARE(log.records()[0].loggerName, QStringLiteral("AutoStartHelper"));
        // Exactly one warning, from the logger named "AutoStartHelper".
        QCOMPARE(log.records()[0].level, LogLevel::Warning);
        // Switching it off needs no path.
        QVERIFY(entry.apply(false));
        // Removal succeeds even though the path could never be quoted.
        QVERIFY(!QFile::exists(entry.filePath()));
    }

    void unwritableFolderAnswersFalse()
    {
        QTemporaryDir config;
        // A file where the folder should be: even root cannot create the entry under it.
        const QString folder = QDir(config.path()).filePath(QStringLiteral("autostart"));
        // writeFile makes the temporary folder and puts a regular file named "autostart" in it.
        writeFile(folder, "not a folder");
        const AutostartEntry entry(folder, QStringLiteral("/usr/bin/kestrine"));
        LogRecorder log;
        QVERIFY(!entry.apply(true));
        QCOMPARE(log.records().size(), 1);
        // The message is compared word for word.
        QCOMPARE(log.records()[0].message, QStringLiteral("Failed to save the autostart entry"));
    }

    // GLib's launcher (what GNOME, Xfce and others use to start autostart entries) hands the
    // program exactly its path and "/startup", for a path with blanks, quotes, "$" and "`".
    void launcherGetsThePathBack()
    {
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        // A missing gio fails the test rather than skipping it.
        QVERIFY2(!gio.isEmpty(), "gio (libglib2.0-bin) is needed");
        QTemporaryDir root;
        // The blank, single quote, double quotes, "$HOME" and backquotes would each be split,
        // stripped or expanded by wrong quoting.
        const QString folder = root.path() + QStringLiteral("/my apps/it's \"quoted\" $HOME `x`");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/kestrine");
        const QString out = root.path() + QStringLiteral("/argv");
        // The script writes "$0" and each argument on its own line into the file named by
        // KESTRINE_ARGV_FILE.
        writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$KESTRINE_ARGV_FILE\"\n");
        // Read, write and execute for the owner only, so gio can start the script.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const AutostartEntry entry(QDir(root.path()).filePath(QStringLiteral("autostart")), program);
        QVERIFY(entry.apply(true));
        QProcess launch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KESTRINE_ARGV_FILE"), out);
        env.remove(QStringLiteral("DISPLAY"));
        launch.setProcessEnvironment(env);
        // gio reads the entry and starts its Exec line with the environment set above.
        launch.start(gio, {QStringLiteral("launch"), entry.filePath()});
        QVERIFY(launch.waitForFinished(60000));
        QCOMPARE(launch.exitCode(), 0);
        // The launcher does not wait for the program.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out) && readAll(out).endsWith('\n'), 30000);
        // Exactly two lines are expected: the unchanged program path, then "/startup".
        QCOMPARE(QString::fromUtf8(readAll(out)), program + QStringLiteral("\n/startup\n"));
    }
};

// A GUI-less main, since only files and processes are used.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
