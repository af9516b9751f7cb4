/*
 * Tests the pairing UI models: parsing a typed address, AddDeviceModel probing that address
 * through the fixture's discovery fake, NearbyChooserModel leaving out devices that are already
 * paired, DeviceEditModel's name editing and apply, and PairingApprovalModel answering an
 * AnswerChannel. init builds a UiFixture with shell hooks, and cleanup drops it. In the approval
 * tests a PairingApproval links the page to the channel. Approving stores the favorite and then
 * answers true. Declining or destroying the page answers false, and an answer that arrives from
 * elsewhere closes the page.
 */
#include "ui/pairing/AddDeviceModel.h"
#include "ui/pairing/DeviceEditModel.h"
#include "ui/pairing/NearbyChooserModel.h"
#include "ui/pairing/PairingApprovalModel.h"

#include "support/UiFixture.h"

#include "ui/common/KeyedListModel.h"

#include "network/discovery/NearbyDevices.h"
#include "network/pairing/PairingApproval.h"

#include "core/devices/FavoritesStore.h"
#include "core/state/Handles.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace kestrine;

namespace {

// The same record serves as the device to pair and the device to edit. Only the first 16
// characters of its 40-character hex fingerprint appear on the approval page, in groups of four.
FavoriteDevice candidate()
{
    FavoriteDevice record;
    record.id = QStringLiteral("id-1");
    record.fingerprint = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    record.ip = QStringLiteral("10.77.0.11");
    record.port = 53317;
    record.alias = QStringLiteral("device-a");
    record.deviceType = DeviceType::linux;
    record.pairId = QStringLiteral("pair-1");
    return record;
}

} // namespace

// Registers the optional with Qt's meta-type system so that addressInput_data can use it as a data
// column.
Q_DECLARE_METATYPE(std::optional<AddressInput>)

class PairingModelsTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_ui = std::make_unique<test::UiFixture>();
        m_ui->useShellHooks();
    }

    void cleanup() { m_ui.reset(); }

    void addressInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<AddressInput>>("parsed");
        using A = std::optional<AddressInput>;
        const QString ip = QStringLiteral("192.168.0.5");
        QTest::newRow("empty: no probe") << "" << A();
        QTest::newRow("address alone") << "192.168.0.5" << A({ip, 49283});
        QTest::newRow("with a port") << "192.168.0.5:8080" << A({ip, 8080});
        QTest::newRow("port not a number") << "192.168.0.5:abc" << A({ip, 49283});
        QTest::newRow("more parts: the second") << "192.168.0.5:8080:1" << A({ip, 8080});
        QTest::newRow("empty port") << "192.168.0.5:" << A({ip, 49283});
        QTest::newRow("signed or spaced: no number") << "192.168.0.5:+8080" << A({ip, 49283});
        QTest::newRow("negative: no number") << "192.168.0.5:-1" << A({ip, 49283});
        QTest::newRow("spaced: no number") << "192.168.0.5: 8080" << A({ip, 49283});
        QTest::newRow("out of range kept, the probe refuses it") << "192.168.0.5:70000" << A({ip, 70000});
        QTest::newRow("too long for a number")
            << "192.168.0.5:99999999999999999999" << A({ip, std::numeric_limits<std::int64_t>::max()});
        QTest::newRow("not trimmed") << " 192.168.0.5" << A({QStringLiteral(" 192.168.0.5"), 49283});
    }

    void addressInput()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<AddressInput>, parsed);
        QCOMPARE(parseAddressInput(text, 49283), parsed);
    }

    void addressThatDoesNotAnswerStays()
    {
        AddDeviceModel model(m_ui->ui);
        QSignalSpy closed(&model, &AddDeviceModel::closeRequested);
        // Submitting empty text neither turns busy nor probes anything.
        model.submit(QString());
        QVERIFY(!model.busy());
        QCOMPARE(m_ui->discovery.peers.calls.size(), 0);

        model.submit(QStringLiteral("10.77.0.12:9000"));
        // The model stays busy while the probe runs; QTRY waits until the unanswered probe ends.
        QVERIFY(model.busy());
        QTRY_VERIFY(!model.busy());
        QVERIFY(model.failed());
        QCOMPARE(closed.size(), 0);
        // The probe goes to the typed IP on the typed port 9000, with announce set.
        QCOMPARE(m_ui->discovery.peers.probedIps(), QStringList{QStringLiteral("10.77.0.12")});
        QCOMPARE(m_ui->discovery.peers.calls.first().port, 9000);
        QVERIFY(m_ui->discovery.peers.calls.first().announce);
        // A failed probe leaves the dialog open and opens no sheet.
        QVERIFY(m_ui->dialogs.opened.isEmpty());
    }

    // A device that answers closes the dialog and is asked to pair after the user confirmed: the
    // pairing sheet (dismissed here, so nothing is sent).
    void addressThatAnswersClosesAndAsksToPair()
    {
        // Scripting a device for this IP makes the probe succeed, so the model closes and asks for
        // a confirmation.
        m_ui->discovery.peers.devices[QStringLiteral("10.77.0.12")] =
            test::device(QStringLiteral("10.77.0.12"), test::fingerprintOf(2), QStringLiteral("device-b"));
        AddDeviceModel model(m_ui->ui);
        QSignalSpy closed(&model, &AddDeviceModel::closeRequested);
        model.submit(QStringLiteral("10.77.0.12"));
        QTRY_COMPARE(closed.size(), 1);
        QTRY_COMPARE(m_ui->dialogs.opened.size(), 1);
        QCOMPARE(m_ui->dialogs.lastFile(), QStringLiteral("ConfirmSheet.qml"));
        QCOMPARE(m_ui->dialogs.opened.first().properties.value(QStringLiteral("title")).toString(),
                 QStringLiteral("Pair with device-b?"));
        // No port was typed, so the probe uses the 49283 fallback.
        QCOMPARE(m_ui->discovery.peers.calls.first().port, 49283);
    }

    // The chooser lists nearby devices whose fingerprint no paired device has (a paired one under
    // another address too), in the map's order, even when a name equals a paired one's.
    void chooserLeavesPairedDevicesOut()
    {
        FavoriteDevice paired = candidate();
        paired.fingerprint = test::fingerprintOf(1);
        paired.alias = QStringLiteral("twin");
        m_ui->storePairedRecord(paired);
        auto &nearby = m_ui->container.read(nearbyDevicesProvider);
        nearby.registerDevice(test::device(QStringLiteral("10.0.0.3"), test::fingerprintOf(3), QStringLiteral("c")));
        nearby.registerDevice(test::device(QStringLiteral("10.0.0.9"), test::fingerprintOf(1), QStringLiteral("twin")));
        nearby.registerDevice(test::device(QStringLiteral("10.0.0.2"), test::fingerprintOf(2), QStringLiteral("twin")));
        NearbyChooserModel chooser(m_ui->ui);
        QStringList names;
        for (const QVariantMap &row : chooser.list().rows())
            names << row.value(QStringLiteral("name")).toString() + QLatin1Char('@') + row.value(QStringLiteral("ip")).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("c@10.0.0.3"), QStringLiteral("twin@10.0.0.2")}));

        QSignalSpy closed(&chooser, &NearbyChooserModel::closeRequested);
        chooser.choose(1);
        QCOMPARE(closed.size(), 1);
    }

    // edited is the starting custom name, editing says whether editing starts, typed is the field
    // text, pressDone says whether done() runs before result(), saved is the editedAlias expected
    // after apply, and shown is the displayed name. Text made only of spaces clears the custom
    // name, so the alias shows again. "Office " is kept with its trailing space, and typing the
    // alias itself still saves it as a custom name.
    void editDoneAndOk_data()
    {
        QTest::addColumn<std::optional<QString>>("edited");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressDone");
        QTest::addColumn<std::optional<QString>>("saved");
        QTest::addColumn<QString>("shown");
        using N = std::optional<QString>;
        QTest::newRow("untouched, no custom name") << N() << false << "" << false << N() << "device-a";
        QTest::newRow("untouched, custom name kept") << N(QStringLiteral("Desk")) << false << "" << false << N(QStringLiteral("Desk")) << "Desk";
        QTest::newRow("typed, Done") << N() << true << "Office " << true << N(QStringLiteral("Office ")) << "Office ";
        QTest::newRow("typed, OK while editing") << N() << true << "Office" << false << N(QStringLiteral("Office")) << "Office";
        QTest::newRow("cleared, Done: the alias, not custom") << N(QStringLiteral("Desk")) << true << "  " << true << N() << "device-a";
        QTest::newRow("cleared, OK while editing") << N(QStringLiteral("Desk")) << true << "" << false << N() << "device-a";
        QTest::newRow("the alias typed counts as custom") << N() << true << "device-a" << true << N(QStringLiteral("device-a")) << "device-a";
    }

    void editDoneAndOk()
    {
        QFETCH(std::optional<QString>, edited);
        QFETCH(bool, editing);
        QFETCH(QString, typed);
        QFETCH(bool, pressDone);
        QFETCH(std::optional<QString>, saved);
        QFETCH(QString, shown);
        FavoriteDevice record = candidate();
        record.editedAlias = edited;
        DeviceEditModel model(record, true);
        // The name shows the custom name when there is one, otherwise the alias.
        QCOMPARE(model.name(), edited.value_or(QStringLiteral("device-a")));
        if (editing)
            model.startEditing();
        if (pressDone) {
            model.done(typed);
            QVERIFY(!model.editing());
            // After Done the field shows the name that will be used; cleared text falls back to
            // the alias.
            QCOMPARE(model.fieldText(), shown);
        }
        model.setAllowCapture(false);
        model.setHideDevice(true);
        // The typed text is passed whenever editing started, even after Done. The "OK while
        // editing" rows therefore reach the same result without done().
        const QVariantMap answer = model.result(editing ? typed : QString());
        QCOMPARE(model.name(), shown);
        const FavoriteDevice result = DeviceEditModel::apply(record, answer);
        QCOMPARE(result.editedAlias, saved);
        QVERIFY(!result.allowCapture);
        QVERIFY(result.hideDevice);
        // Nothing else of the record changes.
        FavoriteDevice rest = result;
        rest.editedAlias = record.editedAlias;
        rest.allowCapture = record.allowCapture;
        rest.hideDevice = record.hideDevice;
        QCOMPARE(rest, record);
    }

    // Approve stores the device before the asker hears yes, then closes the page and says so.
    void approveStoresThenAnswers()
    {
        auto channel = std::make_shared<AnswerChannel>();
        bool storedWhenAnswered = false;
        // The slot records whether the favorite was already stored at the moment the answer was
        // sent, which proves that storing comes first.
        connect(channel.get(), &AnswerChannel::answered, this, [&] {
            storedWhenAnswered = m_ui->container.read(favoritesProvider).state().size() == 1;
        });
        auto approval = std::make_shared<PairingApproval>(m_ui->container, candidate(), channel);
        auto page = std::make_unique<PairingApprovalModel>(m_ui->ui, approval);
        QCOMPARE(page->name(), QStringLiteral("device-a"));
        QCOMPARE(page->ip(), QStringLiteral("10.77.0.11"));
        // Only the first 16 hex characters of the fingerprint appear, in groups of four.
        QCOMPARE(page->fingerprintText(), QStringLiteral("0123 4567 89ab cdef"));
        QSignalSpy close(page.get(), &PairingApprovalModel::closeRequested);

        page->approve();
        QVERIFY(page->busy());
        // A decline while the approval is running is ignored: the answer below is still true.
        page->decline(); // off while approving
        QTRY_COMPARE(close.size(), 1);
        QCOMPARE(channel->result(), std::optional<bool>(true));
        QVERIFY(storedWhenAnswered);
        QCOMPARE(m_ui->snackbars.text(), QStringLiteral("Paired with device-a"));
        // Destroying the page after it has answered leaves both the answer and the stored favorite
        // as they were.
        page.reset(); // the page goes after the answer: nothing more
        QCOMPARE(channel->result(), std::optional<bool>(true));
        QCOMPARE(m_ui->container.read(favoritesProvider).state().size(), 1);
    }

    void declineAndLeavingAnswerNo_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("Decline") << true;
        QTest::newRow("back or Escape: the page goes") << false;
    }

    // A Decline press closes the page and answers false. Without the press, destroying the page
    // alone answers false. Neither way stores a favorite.
    void declineAndLeavingAnswerNo()
    {
        QFETCH(bool, button);
        auto channel = std::make_shared<AnswerChannel>();
        auto approval = std::make_shared<PairingApproval>(m_ui->container, candidate(), channel);
        auto page = std::make_unique<PairingApprovalModel>(m_ui->ui, approval);
        QSignalSpy close(page.get(), &PairingApprovalModel::closeRequested);
        if (button) {
            page->decline();
            QCOMPARE(close.size(), 1);
        }
        page.reset();
        QCOMPARE(channel->result(), std::optional<bool>(false));
        QVERIFY(m_ui->container.read(favoritesProvider).state().empty());
    }

    // The asker left, the server stopped or the time ran out: the page closes without a word.
    void requestEndedElsewhereClosesThePage()
    {
        auto channel = std::make_shared<AnswerChannel>();
        auto approval = std::make_shared<PairingApproval>(m_ui->container, candidate(), channel);
        PairingApprovalModel page(m_ui->ui, approval);
        QSignalSpy close(&page, &PairingApprovalModel::closeRequested);
        // An answer sent from outside the page closes it at once.
        channel->answer(false);
        QCOMPARE(close.size(), 1);
        page.approve();
        // The wait gives any queued work from the late approve() a chance to run, so the checks
        // show that it stored nothing and showed no message.
        QTest::qWait(50);
        QVERIFY(m_ui->container.read(favoritesProvider).state().empty());
        QVERIFY(m_ui->snackbars.text().isEmpty());
    }

    // Edit name: the dialog's answer becomes what approval stores.
    void editedCandidateIsStored()
    {
        auto channel = std::make_shared<AnswerChannel>();
        auto approval = std::make_shared<PairingApproval>(m_ui->container, candidate(), channel);
        PairingApprovalModel page(m_ui->ui, approval);
        QSignalSpy changed(&page, &PairingApprovalModel::candidateChanged);
        // The scripted edit dialog returns a map with the same keys that DeviceEditModel::apply
        // reads.
        m_ui->dialogs.answers.push_back(QVariant(QVariantMap{{QStringLiteral("editedAlias"), QStringLiteral("Laptop")},
                                                             {QStringLiteral("allowCapture"), false},
                                                             {QStringLiteral("hideDevice"), false}}));
        page.editName();
        // The candidate changes once, when the edit dialog returns, and the page then shows the
        // new name.
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(m_ui->dialogs.lastFile(), QStringLiteral("DeviceEditDialog.qml"));
        QCOMPARE(page.name(), QStringLiteral("Laptop"));
        page.approve();
        QTRY_COMPARE(m_ui->container.read(favoritesProvider).state().size(), 1);
        const FavoriteDevice stored = m_ui->container.read(favoritesProvider).state().front();
        QCOMPARE(stored.editedAlias, std::optional<QString>(QStringLiteral("Laptop")));
        QVERIFY(!stored.allowCapture);
        // The stored favorite carries the edited fields and keeps the candidate's pairId.
        QCOMPARE(stored.pairId, candidate().pairId);
    }

private:
    std::unique_ptr<test::UiFixture> m_ui;
};

QTEST_MAIN(PairingModelsTest)
#include "tst_pairing_models.moc"
