/*
 * Drives showConfirmDialog, showConfirmSheet and showTextInputDialog against FakeDialogHost. The
 * fake gives each dialog the next queued answer, an optional QVariant in which an empty optional
 * stands for a dismissal, and it keeps a record of each dialog it opened: its QML source and its
 * properties. test::await runs each returned task to its result. The tables map raw answers to
 * typed results, and the other test checks the source and properties that each helper passes.
 */
#include "ui/dialogs/CommonDialogs.h"

#include "support/AwaitTask.h"
#include "support/FakeDialogHost.h"

#include <QTest>

using namespace kestrine;
using test::FakeDialogHost;

// These declarations let the QTest data columns hold optionals.
Q_DECLARE_METATYPE(std::optional<QVariant>)
Q_DECLARE_METATYPE(std::optional<bool>)

// The shared confirmations read the dialog's answer strictly: only a button's true is a yes, and
// a dismissal is never read as a yes or a no.
class CommonDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void confirmationAnswers_data()
    {
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<std::optional<bool>>("result");
        QTest::newRow("OK") << std::optional<QVariant>(true) << std::optional<bool>(true);
        QTest::newRow("Cancel") << std::optional<QVariant>(false) << std::optional<bool>(false);
        QTest::newRow("dismissed") << std::optional<QVariant>() << std::optional<bool>();
        // The string "true" is not a truth value: only a bool answer counts.
        QTest::newRow("not a truth value") << std::optional<QVariant>(QStringLiteral("true")) << std::optional<bool>();
        // The number 1 is not a truth value either.
        QTest::newRow("a number") << std::optional<QVariant>(1) << std::optional<bool>();
    }

    void confirmationAnswers()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(std::optional<bool>, result);

        FakeDialogHost dialogs;
        // Two copies of the answer, one for each of the two dialogs this test opens in turn.
        dialogs.answers = {answer, answer};
        QCOMPARE(test::await(showConfirmDialog(dialogs, QStringLiteral("Delete Bob?"), QStringLiteral("Sure?"))),
                 result);
        QCOMPARE(test::await(showConfirmSheet(dialogs, QStringLiteral("Server Failure"), QStringLiteral("Down"),
                                                 QStringLiteral("Restart Server"), true)),
                 result);
    }

    void eachConfirmationGetsItsTexts()
    {
        FakeDialogHost dialogs;
        test::await(showConfirmDialog(dialogs, QStringLiteral("Delete Bob?"), QStringLiteral("This action cannot be undone.")));
        test::await(showConfirmSheet(dialogs, QStringLiteral("Pair with device?"), QStringLiteral("Approve there"),
                                        QStringLiteral("Send pairing request"), false));
        QCOMPARE(dialogs.opened.size(), 2);
        QCOMPARE(dialogs.opened[0].source.fileName(), QStringLiteral("ConfirmDialog.qml"));
        QCOMPARE(dialogs.opened[0].properties.value(QStringLiteral("title")).toString(), QStringLiteral("Delete Bob?"));
        QCOMPARE(dialogs.opened[0].properties.value(QStringLiteral("message")).toString(),
                 QStringLiteral("This action cannot be undone."));
        QCOMPARE(dialogs.opened[1].source.fileName(), QStringLiteral("ConfirmSheet.qml"));
        QCOMPARE(dialogs.opened[1].properties.value(QStringLiteral("confirmLabel")).toString(),
                 QStringLiteral("Send pairing request"));
        // A destructive argument of false reaches the sheet as false.
        QCOMPARE(dialogs.opened[1].properties.value(QStringLiteral("destructive")).toBool(), false);
    }

    void textInputIsTrimmed_data()
    {
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<std::optional<QString>>("result");
        QTest::newRow("blanks around") << std::optional<QVariant>(QStringLiteral("  Office PC \t"))
                                       << std::optional<QString>(QStringLiteral("Office PC"));
        // Trimming a text of blanks only yields an empty but present text, which differs from a
        // cancel.
        QTest::newRow("only blanks give an empty text")
            << std::optional<QVariant>(QStringLiteral("   ")) << std::optional<QString>(QString());
        QTest::newRow("inner blanks stay") << std::optional<QVariant>(QStringLiteral("a  b"))
                                           << std::optional<QString>(QStringLiteral("a  b"));
        QTest::newRow("cancelled") << std::optional<QVariant>() << std::optional<QString>();
        // A bool answer is not a text, so it reads as none.
        QTest::newRow("not a text") << std::optional<QVariant>(true) << std::optional<QString>();
    }

    void textInputIsTrimmed()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(std::optional<QString>, result);
        FakeDialogHost dialogs;
        dialogs.answers = {answer};
        QCOMPARE(test::await(showTextInputDialog(dialogs, QStringLiteral("Device name"), QStringLiteral("PC"))), result);
        // The starting text reaches the dialog as its "text" property.
        QCOMPARE(dialogs.opened.first().properties.value(QStringLiteral("text")).toString(), QStringLiteral("PC"));
    }
};

QTEST_GUILESS_MAIN(CommonDialogsTest)
#include "tst_common_dialogs.moc"
