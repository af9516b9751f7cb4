/*
 * Loads the kit's control page into one QQuickView with accessibility switched on, then drives
 * each control only through its accessible interface. Each test reads a name or description, fires
 * a press or toggle action, and checks the click tally that the QML root keeps in its counts map
 * and, for checkable controls, the flipped checked property. The view and the fixture live for the
 * whole test case, so later tests see state left by earlier ones. The radio-row test depends on
 * this.
 */
#include "support/QmlUiFixture.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace kestrine;

// Screen readers and the display tests press and toggle controls through the accessibility
// tree; Qt 6.4 leaves several of those actions without effect. Each kit control must be named by
// its visible text (or tooltip) and run its click handler from the accessible action.
class KitAccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // Accessibility is switched on before the page exists. The fixture is published into the
    // engine before setSource, so whatever it publishes is there while the page loads.
    void initTestCase()
    {
        QAccessible::setActive(true);
        m_fixture.publish(*m_view.engine());
        m_view.setSource(QUrl::fromLocalFile(QStringLiteral(KIT_QML_DIR "/KitControls.qml")));
        // On a failed load the message carries only the first QML error, or is empty when there is
        // none.
        QVERIFY2(m_view.status() == QQuickView::Ready, qPrintable(m_view.errors().isEmpty() ? QString() : m_view.errors().first().toString()));
        m_view.show();
        // Waiting for exposure means the scene has been laid out before any test reads it.
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    // Columns: the control's objectName, its expected accessible name, the action to run, and
    // whether that action must invert checked. Several controls are expected to take their name
    // from a tooltip, a label or a file name rather than from visible text.
    void actionsRunTheClickHandler_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("flipsChecked");
        const QString press = QAccessibleActionInterface::pressAction();
        const QString toggle = QAccessibleActionInterface::toggleAction();
        QTest::newRow("button") << "button" << "Save" << press << false;
        QTest::newRow("icon button by its tooltip") << "iconButton" << "Settings" << press << false;
        QTest::newRow("floating button by its tooltip") << "fab" << "Capture Options" << press << false;
        QTest::newRow("switch, toggle") << "switch" << "Include cursor" << toggle << true;
        QTest::newRow("check box, toggle") << "checkBox" << "Screen capture" << toggle << true;
        QTest::newRow("radio, press") << "radio" << "Dark" << press << true;
        QTest::newRow("switch row, toggle") << "switchRow" << "Quick preview" << toggle << true;
        QTest::newRow("check row, press") << "checkRow" << "Allow" << press << true;
        // This row normally leaves the radio row checked, with one click counted, before the radio
        // test further down runs.
        QTest::newRow("radio row, toggle") << "radioRow" << "Deutsch" << toggle << true;
        QTest::newRow("list row") << "listRow" << "Language" << press << false;
        QTest::newRow("navigation entry") << "navEntry" << "Gallery" << press << false;
        QTest::newRow("navigation bar item") << "navBarItem" << "Devices" << press << false;
        QTest::newRow("icon tab by its tooltip") << "iconTab" << "System info" << press << false;
        QTest::newRow("card by its name") << "card" << "device-b" << press << false;
        QTest::newRow("segment by its tooltip") << "segment" << "Window" << press << false;
        QTest::newRow("icon button with a label, by its tooltip") << "labelledIconButton" << "Monitor" << press << false;
        QTest::newRow("colour swatch by its tooltip") << "swatch" << "#2196F3" << press << false;
        QTest::newRow("choice chip by its label") << "chip" << "Trash" << press << false;
        QTest::newRow("image tile by its file name") << "tile" << "Shot #1.png" << press << false;
    }

    // Checks the name and that the wanted action is offered, listing the offered names on failure,
    // then runs the action once. Every row names a different object and counts are kept per name,
    // so the expected 1 is that row's own click.
    void actionsRunTheClickHandler()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(bool, flipsChecked);
        QQuickItem *item = find(object);
        QVERIFY(item);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        QVERIFY2(actions->actionNames().contains(action), qPrintable(actions->actionNames().join(u',')));
        // Read before the action. A control without a checked property gives false here, but the
        // value is compared only for rows that flip.
        const bool checkedBefore = item->property("checked").toBool();

        actions->doAction(action);
        QCOMPARE(count(object), 1);
        if (flipsChecked)
            QCOMPARE(item->property("checked").toBool(), !checkedBefore);
    }

    // A disabled control still offers an action interface, yet pressing through it must not reach
    // the click handler, so its tally stays 0.
    void aDisabledButtonIgnoresPress()
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(find(QStringLiteral("disabledButton")));
        QVERIFY(iface && iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(count(QStringLiteral("disabledButton")), 0);
    }

    void aChosenRadioStaysChosenAndReportsNothing()
    {
        QQuickItem *radio = find(QStringLiteral("radioRow"));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(radio);
        // Slots run in declaration order, so the toggle row above has usually already checked this
        // radio and counted one click.
        const int before = count(QStringLiteral("radioRow"));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(radio->property("checked").toBool());
        // Two presses on the radio. If it was unchosen, before 0, the first press checks it and
        // counts 1 and the second adds nothing. If it was already chosen, before 1, neither press
        // counts and the total stays 1.
        QCOMPARE(count(QStringLiteral("radioRow")), before + (before == 0 ? 1 : 0));
    }

    // The monitor button reads its "2:" as its description; its name stays the tooltip.
    void anIconButtonsLabelIsItsDescription()
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(find(QStringLiteral("labelledIconButton")));
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("2:"));
    }

    // A check row puts its box at the start on request, at the end otherwise.
    void aCheckRowsBoxSide()
    {
        // Each pair is an object name and whether the box must sit in the row's first half. For
        // example, a 40 px indicator at x 8 in a 400 px row has its centre at 28, below 200, so it
        // counts as at the start.
        for (const auto &[name, boxFirst] : {std::pair{"checkRow", false}, std::pair{"checkRowBoxFirst", true}}) {
            QQuickItem *row = find(QString::fromLatin1(name));
            QVERIFY(row);
            auto *indicator = row->property("indicator").value<QQuickItem *>();
            QVERIFY(indicator);
            QCOMPARE(indicator->x() + indicator->width() / 2 < row->width() / 2, boxFirst);
        }
    }

    void aTextFieldIsNamedByItsHint()
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(find(QStringLiteral("textField")));
        QVERIFY(iface);
        // The field is expected to take its accessible name from its hint.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("IP range"));
    }

    void aMenuEntryIsPressable()
    {
        // openMenu is a function on the QML root. The entry is polled until it exists and is
        // visible, because the popup need not be ready when invokeMethod returns.
        QMetaObject::invokeMethod(m_view.rootObject(), "openMenu");
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = find(QStringLiteral("menuItem"))) && entry->isVisible());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(entry);
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Copy"));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(count(QStringLiteral("menuItem")), 1);
        // Pressing the entry must also close the menu. The fixture's popup list is polled until it
        // empties.
        QTRY_COMPARE(m_fixture.objects.popups.count(), 0);
    }

private:
    // Recursive objectName search from the root; gives nullptr when nothing matches.
    QQuickItem *find(const QString &name) { return m_view.rootObject()->findChild<QQuickItem *>(name); }
    // A name absent from counts yields an invalid variant, which toInt turns into 0, so untouched
    // controls read as 0.
    int count(const QString &name) { return m_view.rootObject()->property("counts").toMap().value(name).toInt(); }

    test::QmlUiFixture m_fixture;
    // Declared after the fixture, so it is destroyed first.
    QQuickView m_view;
};

QTEST_MAIN(KitAccessibilityTest)
#include "tst_kit_accessibility.moc"
