// The paired-device store. Every change is read back from a newly opened preferences
// store on the same file, not only from memory.

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/StoreTestSupport.h"

#include "core/prefs/DataReset.h"
#include "core/devices/FavoritesStore.h"
#include "core/gallery/GalleryStore.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Builds a favorite whose id and fingerprint come from the name, so device("A") gives id-A and
// fp-A. Passing a fingerprint lets two entries share one, which the duplicate tests need.
FavoriteDevice device(const QString &name, const QString &fingerprint = {})
{
    FavoriteDevice d;
    d.id = QStringLiteral("id-") + name;
    d.fingerprint = fingerprint.isEmpty() ? QStringLiteral("fp-") + name : fingerprint;
    d.ip = QStringLiteral("10.0.0.1");
    d.port = 49283;
    d.alias = name;
    d.deviceType = DeviceType::linux;
    return d;
}

// Four entries with distinct fingerprints and the same ip and port.
const FavoriteDevice A = device(QStringLiteral("A"));
const FavoriteDevice B = device(QStringLiteral("B"));
const FavoriteDevice C = device(QStringLiteral("C"));
const FavoriteDevice D = device(QStringLiteral("D"));

// Dispatches one action and waits for its task, so an exception thrown while applying or saving it
// reaches the test.
template <class A> void run(FavoritesNotifier &notifier, A action) { test::await(notifier.dispatch(std::move(action))); }

} // namespace

// Lets the FavoriteDevices list serve as a QTest data column.
Q_DECLARE_METATYPE(FavoriteDevices)

class TestFavoritesStore : public QObject {
    Q_OBJECT
private slots:
    // An absent key and a stored empty list must both give an empty list, not an error.
    void absentOrEmptyPreferenceGivesEmptyList()
    {
        StoreFixture absent;
        QVERIFY(absent.container->read(favoritesProvider).state().isEmpty());

        StoreFixture empty;
        // The empty list is stored before open(), so the provider starts from a present but empty
        // preference.
        empty.persistence->setDevices({});
        empty.open();
        QVERIFY(empty.container->read(favoritesProvider).state().isEmpty());
    }

    void readsStoredOrder()
    {
        // Stored C, A, B must come back in that order, not sorted.
        StoreFixture f(jsonTexts(FavoriteDevices{C, A, B}));
        QCOMPARE(f.container->read(favoritesProvider).state(), (FavoriteDevices{C, A, B}));
    }

    // The rows fix the add rule: the first entry with the same fingerprint is replaced in place by
    // the new device, its fields are not merged into the new one, and an unknown fingerprint is
    // appended at the end.
    void add_data()
    {
        QTest::addColumn<FavoriteDevices>("stored");
        QTest::addColumn<FavoriteDevice>("added");
        QTest::addColumn<FavoriteDevices>("expected");

        FavoriteDevice a2 = device(QStringLiteral("A2"), A.fingerprint); // same fingerprint as A
        FavoriteDevice aNew = device(QStringLiteral("A-new"), A.fingerprint);
        aNew.ip = QStringLiteral("10.0.0.9");
        FavoriteDevice aEdited = A;
        aEdited.editedAlias = QStringLiteral("Kitchen");

        QTest::newRow("known fingerprint replaced in place") << FavoriteDevices{A, B} << aNew << FavoriteDevices{aNew, B};
        // aEdited carries editedAlias Kitchen, yet the result is exactly aNew, so the edited name
        // is lost when the device is added again.
        QTest::newRow("editedAlias not carried over") << FavoriteDevices{aEdited, B} << aNew << FavoriteDevices{aNew, B};
        QTest::newRow("new fingerprint appended") << FavoriteDevices{A} << C << FavoriteDevices{A, C};
        QTest::newRow("into empty list") << FavoriteDevices{} << C << FavoriteDevices{C};
        // A and a2 share fp-A, so only A, the first match, is replaced and a2 stays.
        QTest::newRow("first duplicate replaced, later stays") << FavoriteDevices{A, a2} << aNew << FavoriteDevices{aNew, a2};
    }
    void add()
    {
        QFETCH(FavoriteDevices, stored);
        QFETCH(FavoriteDevice, added);
        QFETCH(FavoriteDevices, expected);
        StoreFixture f(jsonTexts(stored));
        auto &favorites = f.container->read(favoritesProvider);
        // Counted before the action so the test can require exactly one write.
        const auto before = f.writes();

        run(favorites, AddFavoriteDeviceAction(added));

        QCOMPARE(favorites.state(), expected);
        QCOMPARE(f.writes(), before + 1);
        // Compares the texts stored in the reopened file with the JSON of the expected list, entry
        // by entry in order.
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(expected));
    }

    void updateUnknownOrUnchangedWritesNothingAndKeepsTheStateObject_data()
    {
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<qint64>("port");
        QTest::newRow("unknown fingerprint") << QStringLiteral("fp-X") << QStringLiteral("X") << QStringLiteral("1.2.3.4")
                                             << qint64(1);
        // An update carrying B's own alias, ip and port is no change.
        QTest::newRow("alias, ip and port unchanged") << B.fingerprint << B.alias << B.ip << qint64(B.port);
    }
    void updateUnknownOrUnchangedWritesNothingAndKeepsTheStateObject()
    {
        QFETCH(QString, fingerprint);
        QFETCH(QString, alias);
        QFETCH(QString, ip);
        QFETCH(qint64, port);
        StoreFixture f(jsonTexts(FavoriteDevices{A, B}));
        auto &favorites = f.container->read(favoritesProvider);
        // QList shares its data until written, so an unchanged constData pointer shows the store
        // kept its state object instead of assigning an equal copy.
        const auto *data = favorites.state().constData();
        QSignalSpy changed(&favorites, &Notifier::changed);
        const auto before = f.writes();

        run(favorites, UpdateFavoriteDeviceAction(fingerprint, alias, ip, port));

        QCOMPARE(f.writes(), before);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(favorites.state().constData(), data); // the very same list, not an equal copy
    }

    // An update may touch only alias, ip and port; pairId, editedAlias, allowCapture, hideDevice,
    // monitor and deviceModel must survive as they were.
    void updateChangesAddressAndAliasOnly()
    {
        FavoriteDevice b = B;
        b.pairId = QStringLiteral("pair-b");
        b.editedAlias = QStringLiteral("Office");
        b.allowCapture = false;
        b.hideDevice = true;
        b.monitor = 2;
        b.deviceModel = QStringLiteral("Pixel");
        StoreFixture f(jsonTexts(FavoriteDevices{A, b, C}));
        auto &favorites = f.container->read(favoritesProvider);
        QSignalSpy changed(&favorites, &Notifier::changed);

        run(favorites, UpdateFavoriteDeviceAction(B.fingerprint, QStringLiteral("B renamed"), QStringLiteral("10.0.0.7"), 5000));

        FavoriteDevice expected = b;
        expected.alias = QStringLiteral("B renamed");
        expected.ip = QStringLiteral("10.0.0.7");
        expected.port = 5000;
        QCOMPARE(favorites.state(), (FavoriteDevices{A, expected, C}));
        // displayName is expected to prefer editedAlias over alias here.
        QCOMPARE(favorites.state().at(1).displayName(), QStringLiteral("Office")); // the user's name survives
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(FavoriteDevices{A, expected, C}));
    }

    // Each row differs from A in a single field, and each must count as a change with one write.
    void updateOfOneFieldIsAChange_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<qint64>("port");
        QTest::newRow("alias") << QStringLiteral("A2") << A.ip << qint64(A.port);
        QTest::newRow("ip") << A.alias << QStringLiteral("10.0.0.2") << qint64(A.port);
        QTest::newRow("port") << A.alias << A.ip << qint64(1234);
    }
    void updateOfOneFieldIsAChange()
    {
        QFETCH(QString, alias);
        QFETCH(QString, ip);
        QFETCH(qint64, port);
        StoreFixture f(jsonTexts(FavoriteDevices{A}));
        auto &favorites = f.container->read(favoritesProvider);
        const auto before = f.writes();
        run(favorites, UpdateFavoriteDeviceAction(A.fingerprint, alias, ip, port));
        QCOMPARE(f.writes(), before + 1);
        // A single device was stored, so its text is the first entry of the reopened list.
        const FavoriteDevice stored = fromJson<FavoriteDevice>(f.reopened(prefkeys::devices).value(0));
        QCOMPARE(stored.alias, alias);
        QCOMPARE(stored.ip, ip);
        QCOMPARE(stored.port, port);
    }

    // Unlike add, which replaces only the first match, remove drops A and a2 alike.
    void removeDropsEveryEntryWithTheFingerprint()
    {
        const FavoriteDevice a2 = device(QStringLiteral("A2"), A.fingerprint);
        StoreFixture f(jsonTexts(FavoriteDevices{A, B, a2, C}));
        auto &favorites = f.container->read(favoritesProvider);
        run(favorites, RemoveFavoriteDeviceAction(A.fingerprint));
        QCOMPARE(favorites.state(), (FavoriteDevices{B, C}));
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(FavoriteDevices{B, C}));
    }

    // The remove writes once even when the fingerprint matches nothing, unlike an unchanged
    // update.
    void removeOfUnknownFingerprintStillWrites()
    {
        StoreFixture f(jsonTexts(FavoriteDevices{A, B}));
        auto &favorites = f.container->read(favoritesProvider);
        const auto before = f.writes();
        run(favorites, RemoveFavoriteDeviceAction(QStringLiteral("fp-X")));
        QCOMPARE(f.writes(), before + 1);
        QCOMPARE(favorites.state(), (FavoriteDevices{A, B}));
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(FavoriteDevices{A, B}));
    }

    void fingerprintComparisonIsExact()
    {
        StoreFixture f(jsonTexts(FavoriteDevices{A}));
        auto &favorites = f.container->read(favoritesProvider);
        // fp-A upper-cased is FP-A, which must not match, so the comparison is case-sensitive.
        run(favorites, RemoveFavoriteDeviceAction(A.fingerprint.toUpper()));
        QCOMPARE(favorites.state(), (FavoriteDevices{A}));
    }

    // The rows fit removing the entry at oldIndex and inserting it at newIndex of the shortened
    // list: 0 to 2 takes A from A, B, C, D to leave B, C, D, then inserts it at 2 for B, C, A, D.
    void reorder_data()
    {
        QTest::addColumn<int>("oldIndex");
        QTest::addColumn<int>("newIndex");
        QTest::addColumn<FavoriteDevices>("expected");
        QTest::newRow("0 to 2") << 0 << 2 << FavoriteDevices{B, C, A, D};
        QTest::newRow("3 to 1") << 3 << 1 << FavoriteDevices{A, D, B, C};
        QTest::newRow("0 to 3") << 0 << 3 << FavoriteDevices{B, C, D, A};
        QTest::newRow("3 to 0") << 3 << 0 << FavoriteDevices{D, A, B, C};
        QTest::newRow("1 to 2") << 1 << 2 << FavoriteDevices{A, C, B, D};
        QTest::newRow("equal indexes") << 2 << 2 << FavoriteDevices{A, B, C, D};
    }
    void reorder()
    {
        QFETCH(int, oldIndex);
        QFETCH(int, newIndex);
        QFETCH(FavoriteDevices, expected);
        // Four distinct entries, so every move shows up in the resulting order.
        StoreFixture f(jsonTexts(FavoriteDevices{A, B, C, D}));
        auto &favorites = f.container->read(favoritesProvider);
        const auto before = f.writes();
        run(favorites, ReorderFavoriteDevicesAction(oldIndex, newIndex));
        QCOMPARE(favorites.state(), expected);
        QCOMPARE(f.writes(), before + 1); // also for equal indexes
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(expected));
    }

    // Both indexes must lie in 0 to length - 1; with three entries, 3 is out of range.
    void reorderOutOfRangeIsRefused_data()
    {
        QTest::addColumn<int>("oldIndex");
        QTest::addColumn<int>("newIndex");
        QTest::newRow("old negative") << -1 << 0;
        QTest::newRow("new negative") << 0 << -1;
        QTest::newRow("old = length") << 3 << 0;
        QTest::newRow("new = length") << 0 << 3;
    }
    void reorderOutOfRangeIsRefused()
    {
        QFETCH(int, oldIndex);
        QFETCH(int, newIndex);
        StoreFixture f(jsonTexts(FavoriteDevices{A, B, C}));
        auto &favorites = f.container->read(favoritesProvider);
        const auto before = f.writes();
        // The refusal must arrive as FavoritesError through the dispatch, with no write made.
        QVERIFY_THROWS_EXCEPTION(FavoritesError, run(favorites, ReorderFavoriteDevicesAction(oldIndex, newIndex)));
        QCOMPARE(favorites.state(), (FavoriteDevices{A, B, C}));
        QCOMPARE(f.writes(), before);
    }

    void saveFailureReachesTheDispatcherAndKeepsTheState()
    {
        StoreFixture f(jsonTexts(FavoriteDevices{A, B}));
        auto &favorites = f.container->read(favoritesProvider);
        QSignalSpy changed(&favorites, &Notifier::changed);
        bool failed = false;
        {
            // Scoped in its own block so writes work again for the add of D below.
            WritesFail writesFail;
            try {
                run(favorites, AddFavoriteDeviceAction(C));
            } catch (const PreferencesError &) {
                failed = true;
            }
        }
        QVERIFY(failed);
        QCOMPARE(favorites.state(), (FavoriteDevices{A, B}));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(FavoriteDevices{A, B}));

        // The store works again afterwards, from the unchanged list.
        run(favorites, AddFavoriteDeviceAction(D));
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(FavoriteDevices{A, B, D}));
    }

    void actionsApplyOneAfterAnother()
    {
        StoreFixture f;
        auto &favorites = f.container->read(favoritesProvider);
        // Started without waiting in between: each starts from the list the previous produced.
        auto t1 = favorites.dispatch(AddFavoriteDeviceAction(A));
        auto t2 = favorites.dispatch(AddFavoriteDeviceAction(B));
        // Traced in dispatch order: add A gives A; add B gives A, B; moving index 1 to 0 gives B,
        // A; the update then renames A to A2.
        auto t3 = favorites.dispatch(ReorderFavoriteDevicesAction(1, 0));
        auto t4 = favorites.dispatch(UpdateFavoriteDeviceAction(A.fingerprint, QStringLiteral("A2"), A.ip, A.port));
        test::await(std::move(t1));
        test::await(std::move(t2));
        test::await(std::move(t3));
        test::await(std::move(t4));
        FavoriteDevice a2 = A;
        a2.alias = QStringLiteral("A2");
        QCOMPARE(favorites.state(), (FavoriteDevices{B, a2}));
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(FavoriteDevices{B, a2}));
    }

    void undecodableEntryIsKeptAndWrittenBack()
    {
        const QString broken = QStringLiteral("{\"id\":\"x\"}"); // required keys missing
        const QString notJson = QStringLiteral("not json");
        LogRecorder log;
        // Undecodable texts drop out of the state but are still kept for writing back.
        StoreFixture f(QStringList{toJson(A), broken, toJson(B), notJson});
        auto &favorites = f.container->read(favoritesProvider);
        QCOMPARE(favorites.state(), (FavoriteDevices{A, B}));
        QCOMPARE(log.records().size(), 2);
        for (const auto &r : log.records()) {
            QCOMPARE(r.level, LogLevel::Warning);
            QVERIFY(!r.message.contains(QStringLiteral("not json")));
        }

        run(favorites, AddFavoriteDeviceAction(C));
        // The write puts the decoded list first, in its new order, and then the undecodable texts
        // in their stored order.
        QCOMPARE(f.reopened(prefkeys::devices), (QStringList{toJson(A), toJson(B), toJson(C), broken, notJson}));
    }

    void resetClearsTheListSoNothingIsWrittenBack()
    {
        const GalleryItem old{QStringLiteral("old"), QStringLiteral("x.png"), DateTime::nowUtc(), {}, {}, {}};
        // The second list feeds the gallery preference; its garbage entry does not decode, which
        // is why the gallery state holds one item.
        StoreFixture f(jsonTexts(FavoriteDevices{A, B}), {toJson(old), QStringLiteral("garbage")});
        auto &favorites = f.container->read(favoritesProvider);
        QCOMPARE(f.container->read(galleryProvider).state().size(), 1);
        f.touch(QStringLiteral("x.png"));
        QVERIFY(resetAllData(*f.container, f.appData));
        QVERIFY(favorites.state().isEmpty());
        QVERIFY(f.container->read(galleryProvider).state().isEmpty());
        QVERIFY(!QFileInfo::exists(f.galleryPath));
        // The reopened store reports the missing key as a single <absent> entry, which differs
        // from the empty stored list the remove below leaves.
        QCOMPARE(f.reopened(prefkeys::devices), QStringList{QStringLiteral("<absent>")});

        // If the old list were still held, this remove would write B back; instead it writes an
        // empty list.
        run(favorites, RemoveFavoriteDeviceAction(A.fingerprint));
        QCOMPARE(f.reopened(prefkeys::devices), QStringList{});
        run(favorites, AddFavoriteDeviceAction(C));
        QCOMPARE(f.reopened(prefkeys::devices), jsonTexts(FavoriteDevices{C}));

        // The gallery's old items (and its kept undecodable text) are not written back either.
        auto &gallery = f.container->read(galleryProvider);
        const GalleryItem item = gallery.addToGallery(QStringLiteral("new.png"), DateTime::nowUtc());
        QCOMPARE(f.reopened(prefkeys::galleryItems), QStringList{toJson(item)});
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFavoritesStore)
#include "tst_favoritesstore.moc"
