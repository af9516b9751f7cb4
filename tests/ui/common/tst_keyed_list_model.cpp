/*
 * Checks that KeyedListModel turns each new list into fine-grained model signals keyed by the "id"
 * field, under QAbstractItemModelTester so any inconsistent signal sequence fails the test. A
 * helper builds rows as maps of id and name, and persistent indexes taken before an update show
 * where each surviving row went. Further tests cover dataChanged only for rows whose roles differ,
 * duplicate keys, and moving a single row.
 */
#include "ui/common/KeyedListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace kestrine;

namespace {

// The name is the key plus the suffix; a non-empty suffix makes every kept row's name role differ
// from before.
QList<QVariantMap> rows(const QStringList &keys, const QString &suffix = {})
{
    QList<QVariantMap> out;
    for (const QString &key : keys)
        out << QVariantMap{{QStringLiteral("id"), key}, {QStringLiteral("name"), key + suffix}};
    return out;
}

// Keys in the model's current row order.
QStringList keysOf(const KeyedListModel &model)
{
    QStringList keys;
    for (const QVariantMap &row : model.rows())
        keys << row.value(QStringLiteral("id")).toString();
    return keys;
}

} // namespace

// A new list reaches the view as removals, moves, insertions and changed roles, never a reset:
// every row that stays keeps its place in the view (its delegate), wherever it goes.
class KeyedListModelTest : public QObject {
    Q_OBJECT
private slots:
    void becomesTheNewListWithoutAReset_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // Cases: unchanged, fully reversed, one end moving to the other, removals and insertions
        // mixed with a reorder, and going to or from empty.
        QTest::newRow("same") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("reversed") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")} << QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
        QTest::newRow("first to last") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
        QTest::newRow("last to first") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")} << QStringList{QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("removed and inserted") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")} << QStringList{QStringLiteral("x"), QStringLiteral("c"), QStringLiteral("y"), QStringLiteral("a")};
        QTest::newRow("emptied") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QStringList{};
        QTest::newRow("filled") << QStringList{} << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    }

    void becomesTheNewListWithoutAReset()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        KeyedListModel model("id", {"id", "name"});
        // Checks every signal the model emits against the rows it reports.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows(before));
        // One persistent index per old row; each must follow its row or become invalid if the row
        // is removed.
        QList<QPersistentModelIndex> kept;
        for (int i = 0; i < model.count(); ++i)
            kept << QPersistentModelIndex(model.index(i));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        // The "!" suffix changes every name, so kept rows must also announce changed data.
        model.setRows(rows(after, QStringLiteral("!")));

        QCOMPARE(keysOf(model), after);
        QCOMPARE(resets.size(), 0);
        // The role number is looked up by its name in roleNames.
        const int nameRole = model.roleNames().key("name");
        for (int i = 0; i < model.count(); ++i)
            QCOMPARE(model.data(model.index(i), nameRole).toString(), after.at(i) + QStringLiteral("!"));
        // A row that stayed is the same row of the view, now at its new place.
        for (int i = 0; i < before.size(); ++i) {
            // A row whose key is still present must keep a valid index at its new position; a
            // removed row's index must be invalid.
            const qsizetype at = after.indexOf(before.at(i));
            QCOMPARE(kept.at(i).isValid(), at >= 0);
            if (at >= 0)
                QCOMPARE(kept.at(i).row(), int(at));
        }
    }

    void changedRolesOnly()
    {
        KeyedListModel model("id", {"id", "name"});
        model.setRows(rows({QStringLiteral("a"), QStringLiteral("b")}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QList<QVariantMap> next = rows({QStringLiteral("a"), QStringLiteral("b")});
        next[1].insert(QStringLiteral("name"), QStringLiteral("B"));
        model.setRows(next);
        QCOMPARE(changed.size(), 1);
        // The changed range starts at row 1, the only row whose name differs.
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        model.setRows(next);
        // Setting identical rows again emits nothing.
        QCOMPARE(changed.size(), 1); // nothing changed: nothing announced
    }

    void duplicateKeysStayApart()
    {
        KeyedListModel model("id", {"id", "name"});
        // Both "a" rows are kept rather than merged.
        model.setRows(rows({QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(model.count(), 3);
        // indexOf returns the first match, and "b" is still found after the duplicate at row 2.
        QCOMPARE(model.indexOf(QStringLiteral("a")), 0);
        QCOMPARE(model.indexOf(QStringLiteral("b")), 2);
    }

    // A drag moves one row; the destination is where it ends, down or up.
    void moveRow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first onto third") << 0 << 2 << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")};
        QTest::newRow("last onto first") << 3 << 0 << QStringList{QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        QTest::newRow("one down") << 1 << 2 << QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d")};
        // Row 4 is past the last row (3), so nothing moves.
        QTest::newRow("out of range: nothing") << 1 << 4 << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    }

    void moveRow()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, after);
        KeyedListModel model("id", {"id", "name"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
        // The destination is the row's final index: moving 0 to 2 in a,b,c,d gives b,c,a,d.
        model.moveRow(from, to);
        QCOMPARE(keysOf(model), after);
    }
};

QTEST_GUILESS_MAIN(KeyedListModelTest)
#include "tst_keyed_list_model.moc"
