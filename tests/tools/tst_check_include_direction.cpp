#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The include-direction check over small source trees: one file that includes one header.
class TestCheckIncludeDirection : public QObject {
    Q_OBJECT

    struct Verdict {
        // Stays -1 when the checker does not finish in time, so every expected code then fails.
        int exitCode = -1;
        QString output;
    };

    // A failing QVERIFY here returns from write only; the test is already marked failed, but the
    // caller carries on.
    static void write(const QString &path, const QByteArray &text)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    static Verdict check(const QString &srcDir)
    {
        QProcess checker;
        checker.start(QStringLiteral(KESTRINE_PYTHON), {QStringLiteral(KESTRINE_CHECKER), srcDir});
        // A checker that hangs yields the default Verdict rather than blocking the test run.
        if (!checker.waitForFinished(60000))
            return {};
        // Only standard output is read; what the checker writes to standard error is not looked
        // at.
        return {checker.exitCode(), QString::fromUtf8(checker.readAllStandardOutput())};
    }

private slots:
    void oneInclude_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("include");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("core within core") << "core/state/A.cpp" << "core/records/Records.h" << true;
        QTest::newRow("core of network") << "core/state/A.cpp" << "network/server/ServerState.h" << false;
        QTest::newRow("core of platform") << "core/identity/A.cpp" << "platform/keys/KeyProtector.h" << false;
        QTest::newRow("core of i18n") << "core/prefs/A.h" << "i18n/LocaleTexts.h" << false;
        QTest::newRow("i18n of core") << "i18n/A.cpp" << "core/records/Records.h" << true;
        QTest::newRow("i18n of network") << "i18n/A.cpp" << "network/NetworkLog.h" << false;
        QTest::newRow("network of i18n") << "network/http/A.cpp" << "i18n/TextTree.h" << true;
        QTest::newRow("network of ui") << "network/http/A.cpp" << "ui/common/Theme.h" << false;
        QTest::newRow("network of platform") << "network/capture/A.cpp" << "platform/capture/PngFile.h" << false;
        QTest::newRow("ui of network") << "ui/home/A.cpp" << "network/NetworkLog.h" << true;
        QTest::newRow("ui of app") << "ui/home/A.cpp" << "app/ApplicationShell.h" << false;
        QTest::newRow("ui of platform") << "ui/home/A.cpp" << "platform/tray/Tray.h" << false;
        QTest::newRow("platform of core") << "platform/keys/A.cpp" << "core/identity/KeyProtector.h" << true;
        QTest::newRow("platform of network") << "platform/capture/A.cpp" << "network/NetworkLog.h" << false;
        QTest::newRow("app of platform") << "app/A.cpp" << "platform/keys/KeyProtector.h" << true;
        QTest::newRow("app of ui") << "app/A.cpp" << "ui/shell/Shell.h" << true;
        // oneInclude writes B.h next to the file for this row, so the bare name resolves beside
        // the includer.
        QTest::newRow("a header beside it, by its bare name") << "core/state/A.cpp" << "B.h" << true;
        QTest::newRow("a generated header of its own folder") << "i18n/A.cpp" << "A.moc" << true;
    }

    void oneInclude()
    {
        QFETCH(QString, file);
        QFETCH(QString, include);
        QFETCH(bool, allowed);
        QTemporaryDir src;
        QVERIFY(src.isValid());
        write(src.filePath(file), "#pragma once\n\n#include <QString>\n#include \"" + include.toUtf8() + "\"\n");
        // No other included header is written, so every other row is judged by the path alone.
        if (include == QStringLiteral("B.h"))
            write(QFileInfo(src.filePath(file)).dir().filePath(include), "#pragma once\n");
        const Verdict verdict = check(src.path());
        QCOMPARE(verdict.exitCode, allowed ? 0 : 1);
        if (!allowed) {
            const QString where = QStringLiteral("src/%1:4:").arg(file);
            // The trailing space keeps ":4:" from matching the start of a longer line number such
            // as ":40:".
            QVERIFY2(verdict.output.contains(where + QStringLiteral(" ")), qPrintable(verdict.output));
            QVERIFY2(verdict.output.contains(QLatin1Char('"') + include + QLatin1Char('"')), qPrintable(verdict.output));
        }
    }

    // A relative path resolves beside the includer: a core file that reaches a network header
    // through "../" is caught like one that names it from src/.
    void aPathBesideTheIncluderCountsWhereItLeads()
    {
        QTemporaryDir src;
        QVERIFY(src.isValid());
        write(src.filePath(QStringLiteral("network/NetworkLog.h")), "#pragma once\n");
        write(src.filePath(QStringLiteral("core/A.cpp")), "#include \"../network/NetworkLog.h\"\n");
        const Verdict verdict = check(src.path());
        QCOMPARE(verdict.exitCode, 1);
        QVERIFY2(verdict.output.contains(QStringLiteral("src/core/A.cpp:1: core includes")), qPrintable(verdict.output));
    }

    // A top-level folder the rules do not know must fail the check rather than pass unchecked.
    void aFolderWithoutARuleFails()
    {
        QTemporaryDir src;
        QVERIFY(src.isValid());
        write(src.filePath(QStringLiteral("extras/A.cpp")), "#include \"core/records/Records.h\"\n");
        const Verdict verdict = check(src.path());
        QCOMPARE(verdict.exitCode, 1);
        QVERIFY2(verdict.output.contains(QStringLiteral("'extras' has no rule")), qPrintable(verdict.output));
    }
};

QTEST_GUILESS_MAIN(TestCheckIncludeDirection)
#include "tst_check_include_direction.moc"
