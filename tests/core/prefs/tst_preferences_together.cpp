/*
 * Tests PreferencesStore::writeTogether, which collects several changes and saves them in one file
 * write, or in none if anything fails. StoreOnDisk opens a store in a temporary folder and saves
 * three values one at a time. saveCount shows how many file writes happened, and reopening the
 * path shows what actually reached disk.
 */
#include "core/prefs/PreferencesStore.h"

#include "support/StoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrine;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are initialized in declaration order: dir, then path inside it, then the store opened at
// that path.
struct StoreOnDisk {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("preferences.json"));
    PreferencesStore store = PreferencesStore::open(path);

    StoreOnDisk()
    {
        store.setInt(QStringLiteral("port"), 49283);
        store.setString(QStringLiteral("multicast_group"), QStringLiteral("224.0.0.192"));
        store.setInt(QStringLiteral("multicast_port"), 5353);
    }
};

} // namespace

// Several settings saved by one form reach the file in one write, or not at all.
class PreferencesTogetherTest : public QObject {
    Q_OBJECT
private slots:
    void writesOnce();
    void failingStepWritesNothing_data();
    void failingStepWritesNothing();
};

void PreferencesTogetherTest::writesOnce()
{
    StoreOnDisk s;
    // saveCount is compared before and after, so a single write of the whole group can be told
    // apart from one write per setter.
    const std::uint64_t before = s.store.saveCount();
    s.store.writeTogether([&] {
        s.store.setInt(QStringLiteral("port"), 50001);
        s.store.setString(QStringLiteral("multicast_group"), QStringLiteral("224.0.0.9"));
        s.store.remove(QStringLiteral("multicast_port"));
        // A nested writeTogether joins the outer group instead of saving on its own.
        s.store.writeTogether([&] { s.store.setBool(QStringLiteral("multicast_scan"), false); });
        // Until the end the store reads as it was.
        QCOMPARE(s.store.getInt(QStringLiteral("port")), std::optional<std::int64_t>(49283));
    });
    // Four changes, one of them nested, give exactly one save.
    QCOMPARE(s.store.saveCount(), before + 1);
    const PreferencesStore reopened = PreferencesStore::open(s.path);
    QCOMPARE(reopened.getInt(QStringLiteral("port")), std::optional<std::int64_t>(50001));
    QCOMPARE(reopened.getString(QStringLiteral("multicast_group")), QStringLiteral("224.0.0.9"));
    QVERIFY(!reopened.contains(QStringLiteral("multicast_port")));
    QCOMPARE(reopened.getBool(QStringLiteral("multicast_scan")), std::optional<bool>(false));
    QCOMPARE(s.store.getInt(QStringLiteral("port")), std::optional<std::int64_t>(50001));
}

void PreferencesTogetherTest::failingStepWritesNothing_data()
{
    QTest::addColumn<bool>("fileWriteFails"); // else a step between the writes throws
    QTest::newRow("the file cannot be written") << true;
    QTest::newRow("a step fails half-way") << false;
}

void PreferencesTogetherTest::failingStepWritesNothing()
{
    QFETCH(bool, fileWriteFails);
    StoreOnDisk s;
    const QByteArray file = readFile(s.path);
    const std::uint64_t before = s.store.saveCount();
    bool thrown = false;
    try {
        // WritesFail is held in an optional so it is active only in the row where the file write
        // must fail, and it is released when the try block ends.
        std::optional<test::WritesFail> failing;
        if (fileWriteFails)
            failing.emplace();
        s.store.writeTogether([&] {
            s.store.setInt(QStringLiteral("port"), 50001);
            // In the other row the group fails after its first change, before the file is written.
            if (!fileWriteFails)
                throw PreferencesError("refused");
            s.store.setString(QStringLiteral("multicast_group"), QStringLiteral("224.0.0.9"));
        });
    } catch (const PreferencesError &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // In both rows the file bytes, the save count and the in-memory values must be as they were
    // before the group.
    QCOMPARE(readFile(s.path), file);
    QCOMPARE(s.store.saveCount(), before);
    QCOMPARE(s.store.getInt(QStringLiteral("port")), std::optional<std::int64_t>(49283));
    QCOMPARE(s.store.getString(QStringLiteral("multicast_group")), QStringLiteral("224.0.0.192"));
    // The store still writes afterwards, one value at a time.
    s.store.setInt(QStringLiteral("port"), 50002);
    QCOMPARE(PreferencesStore::open(s.path).getInt(QStringLiteral("port")), std::optional<std::int64_t>(50002));
    QCOMPARE(PreferencesStore::open(s.path).getString(QStringLiteral("multicast_group")), QStringLiteral("224.0.0.192"));
}

QTEST_GUILESS_MAIN(PreferencesTogetherTest)
#include "tst_preferences_together.moc"
