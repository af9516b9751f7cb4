/*
 * Tests the devices page model against a real store held by a UI fixture. Each test starts with
 * paired devices a, b and c stored and a fresh page built from the fixture. It then drives the
 * page by drag, keyboard moves or removal, or dispatches store actions directly, and compares the
 * page's rows with the stored names. Store actions go through dispatch, which waits for each one
 * to finish; changes the page sends on its own are checked with QTRY_COMPARE because they land
 * later.
 */
#include "ui/devices/DevicesPageModel.h"

#include "support/AwaitTask.h"
#include "support/UiFixture.h"

#include "ui/common/KeyedListModel.h"

#include "core/devices/FavoritesStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrine;

// The devices tab's list: a drag moves the page's copy at once and the store once at the drop,
// named by the dragged device, so a store list that changed meanwhile never moves another device.
class DevicesPageModelTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Each test gets a new fixture and page, so orders and dialog answers left by one test
        // never reach the next.
        m_ui = std::make_unique<test::UiFixture>();
        m_ui->useShellHooks();
        m_ui->storePaired({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        m_page = std::make_unique<DevicesPageModel>(m_ui->ui);
    }

    void cleanup()
    {
        // The page is released before the fixture whose ui it was built from.
        m_page.reset();
        m_ui.reset();
    }

    void listFollowsTheStoreWithoutResets()
    {
        // Counting resets shows that the rows were edited in place rather than rebuilt.
        QSignalSpy resets(&m_page->list(), &QAbstractItemModel::modelReset);
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        FavoriteDevice renamed = test::pairedDevice(QStringLiteral("b"));
        renamed.editedAlias = QStringLiteral("Bee");
        // Adding a device that is already stored acts as an update here: b keeps its row and only
        // its shown name changes to the edited alias.
        dispatch(AddFavoriteDeviceAction(renamed));
        QCOMPARE(shown(), (QStringList{QStringLiteral("a"), QStringLiteral("Bee"), QStringLiteral("c")}));
        // Going by the rows shown after it, "fp-a" is a's fingerprint, so this removes a's row
        // alone.
        dispatch(RemoveFavoriteDeviceAction(QStringLiteral("fp-a")));
        QCOMPARE(shown(), (QStringList{QStringLiteral("Bee"), QStringLiteral("c")}));
        QCOMPARE(resets.size(), 0);
    }

    // Each case: a drag of the first tile over the second onto the third, and what reached the store
    // meanwhile; then the stored order.
    void dropCommitsOnceByFingerprint_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("nothing") << "" << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
        QTest::newRow("a scan refreshed an address") << "update" << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
        // The dragged device goes to the place it was dropped on, counted in the list as it is now.
        QTest::newRow("a new pairing came first") << "prepend" << QStringList{QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")};
        // a is gone from the store, so the drop has nothing to move and b, c stay as they are.
        QTest::newRow("the dragged device was removed") << "remove" << QStringList{QStringLiteral("b"), QStringLiteral("c")};
    }

    void dropCommitsOnceByFingerprint()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, stored);
        // Two one-step moves walk a from index 0 down to 2, giving b, c, a on the page.
        m_page->startDrag(0);
        m_page->moveTo(0, 1);
        m_page->moveTo(1, 2);
        QCOMPARE(shown(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
        QCOMPARE(m_ui->storedDeviceNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})); // nothing stored while dragging

        if (meanwhile == QLatin1String("update")) {
            dispatch(UpdateFavoriteDeviceAction(QStringLiteral("fp-c"), QStringLiteral("c"), QStringLiteral("10.0.0.9"), 53317));
        } else if (meanwhile == QLatin1String("prepend")) {
            dispatch(AddFavoriteDeviceAction(test::pairedDevice(QStringLiteral("d"))));
            // Moving the new device from index 3 to 0 puts it ahead of the dragged one, so a
            // commit made by index alone would move the wrong device.
            dispatch(ReorderFavoriteDevicesAction(3, 0));
        } else if (meanwhile == QLatin1String("remove")) {
            dispatch(RemoveFavoriteDeviceAction(QStringLiteral("fp-a")));
        }
        QCOMPARE(shown(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")})); // the copy waits for the drop

        m_page->drop();
        // Both checks retry because the commit reaches the store asynchronously and the page then
        // follows the store.
        QTRY_COMPARE(m_ui->storedDeviceNames(), stored);
        QTRY_COMPARE(shown(), stored);
    }

    void ctrlArrowsMoveAndCommitAtOnce()
    {
        // moveBy returns the new index: a goes from 0 to 1, giving b, a, c, and the store is
        // written with no drop.
        QCOMPARE(m_page->moveBy(0, 1), 1);
        QTRY_COMPARE(m_ui->storedDeviceNames(), (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(m_page->moveBy(1, 1), 2);
        QTRY_COMPARE(m_ui->storedDeviceNames(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
        // A move past either end is clamped: it returns the index unchanged and leaves the stored
        // order as it was.
        QCOMPARE(m_page->moveBy(2, 1), 2); // the last stays
        QCOMPARE(m_page->moveBy(0, -1), 0); // the first stays
        QTRY_COMPARE(m_ui->storedDeviceNames(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
        QCOMPARE(shown(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    }

    void removeAsksAndOnlyYesRemoves_data()
    {
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<QStringList>("stored");
        // Rows hold the dialog's answer: true, false, or no value for a dialog closed without an
        // answer.
        QTest::newRow("yes") << std::optional<QVariant>(true) << QStringList{QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("no") << std::optional<QVariant>(false) << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("dismissed") << std::optional<QVariant>() << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    }

    void removeAsksAndOnlyYesRemoves()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(QStringList, stored);
        // The answer is queued before remove so that the fixture's dialog can return it when it
        // opens.
        m_ui->dialogs.answers.push_back(answer);
        m_page->remove(0);
        QTRY_COMPARE(m_ui->dialogs.opened.size(), 1);
        QCOMPARE(m_ui->dialogs.opened.first().properties.value(QStringLiteral("title")).toString(),
                 QStringLiteral("Delete a?"));
        QCOMPARE(m_ui->dialogs.opened.first().properties.value(QStringLiteral("message")).toString(),
                 QStringLiteral("This action cannot be undone."));
        // The wait gives a wrong removal time to land; in the no and dismissed rows the stored
        // list already matches, so QTRY_COMPARE alone would pass at once.
        QTest::qWait(50);
        QTRY_COMPARE(m_ui->storedDeviceNames(), stored);
    }

private:
    // Awaits the store's task so the action has taken effect before the next comparison.
    template <class A> void dispatch(A action)
    {
        test::await(m_ui->container.read(favoritesProvider).dispatch(std::move(action)));
    }

    // Reads the name field of every page row, in row order.
    QStringList shown() const
    {
        QStringList names;
        for (const QVariantMap &row : m_page->list().rows())
            names << row.value(QStringLiteral("name")).toString();
        return names;
    }

    std::unique_ptr<test::UiFixture> m_ui;
    std::unique_ptr<DevicesPageModel> m_page;
};

// QTest data columns and QFETCH need the optional type registered with the meta-type system.
Q_DECLARE_METATYPE(std::optional<QVariant>)

QTEST_MAIN(DevicesPageModelTest)
#include "tst_devices_page_model.moc"
