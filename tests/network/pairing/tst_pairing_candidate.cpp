// The record a pairing stores, on the answering and the asking side alike: the device as the
// pairing introduces it, with the user's earlier choices about it.

#include "network/pairing/PairingCandidate.h"

#include "core/records/Codecs.h"
#include "core/records/Uuid.h"

#include <QTest>

using namespace kestrine;

namespace {

// Checks pairingCandidate, which builds the record a pairing stores from the device as introduced
// and, if there is one, an earlier record of the same fingerprint. introduced and earlier describe
// one device with different values in every other field, so the expected record shows which fields
// come from which side. pairingCandidate copies the expected id into the candidate before
// comparing, because the candidate's id is freshly made and only its form is checked.
// everyCandidateHasItsOwnId shows that two calls on the same input give different ids.
FavoriteDevice introduced()
{
    FavoriteDevice d;
    d.fingerprint = QStringLiteral("ab").repeated(20);
    d.ip = QStringLiteral("192.0.2.7");
    d.port = 5123;
    d.alias = QStringLiteral("Peer <b>one</b>");
    d.deviceType = DeviceType::linux;
    d.deviceModel = QStringLiteral("Linux");
    d.pairId = QStringLiteral("0123456789abcdef0123456789abcdef");
    return d;
}

// A record of the same device from an earlier pairing, with choices the user made about it.
FavoriteDevice earlier()
{
    FavoriteDevice d;
    d.id = QStringLiteral("1").repeated(32);
    d.fingerprint = QStringLiteral("ab").repeated(20);
    d.ip = QStringLiteral("192.0.2.9");
    d.port = 4000;
    d.alias = QStringLiteral("Old name");
    d.deviceType = DeviceType::windows;
    d.pairId = QStringLiteral("f").repeated(32);
    d.monitor = 1;
    d.allowCapture = false;
    d.hideDevice = true;
    d.editedAlias = QStringLiteral("My desk");
    return d;
}

} // namespace

class TestPairingCandidate : public QObject {
    Q_OBJECT

private slots:
    void pairingCandidate_data()
    {
        QTest::addColumn<FavoriteDevice>("introduced");
        QTest::addColumn<std::optional<FavoriteDevice>>("existing");
        // The candidate apart from its id.
        QTest::addColumn<FavoriteDevice>("expected");

        // Without an earlier record, the candidate equals the introduction apart from its id.
        QTest::newRow("first pairing: the defaults") << introduced() << std::optional<FavoriteDevice>() << introduced();

        // The earlier record's capture, hide and edited-alias choices are laid over the
        // introduction.
        FavoriteDevice carried = introduced();
        carried.allowCapture = false;
        carried.hideDevice = true;
        carried.editedAlias = QStringLiteral("My desk");
        // Ids, address, alias and monitor are this pairing's, not the earlier record's.
        QTest::newRow("paired before: the choices carry over") << introduced() << std::optional(earlier()) << carried;

        FavoriteDevice unpaired = earlier();
        // Whether the earlier record was paired makes no difference to what carries over.
        unpaired.pairId.reset();
        QTest::newRow("listed before without a pairing: the choices carry over")
            << introduced() << std::optional(unpaired) << carried;

        // Here the introduction carries non-default choices and the earlier record the defaults,
        // and the result has the defaults, because the choices come from the earlier record and
        // not from the introduction.
        FavoriteDevice plain = earlier();
        plain.allowCapture = true;
        plain.hideDevice = false;
        plain.editedAlias.reset();
        QTest::newRow("paired before with the defaults: no edited name comes back")
            << carried << std::optional(plain) << introduced();

        // The asking side has no pairId yet, and the earlier record's pairId is not reused, so the
        // result has none either.
        FavoriteDevice withoutPairId = introduced();
        withoutPairId.pairId.reset();
        QTest::newRow("the asking side: no pair id yet, none taken from before")
            << withoutPairId << std::optional(earlier()) << [&] {
                   FavoriteDevice d = carried;
                   d.pairId.reset();
                   return d;
               }();
    }

    void pairingCandidate()
    {
        QFETCH(FavoriteDevice, introduced);
        QFETCH(std::optional<FavoriteDevice>, existing);
        QFETCH(FavoriteDevice, expected);
        const FavoriteDevice candidate = kestrine::pairingCandidate(introduced, existing);
        // The id is random, so only its form is checked, along with the rule that it never reuses
        // the earlier record's id.
        QVERIFY2(isWellFormedId(candidate.id), qPrintable(candidate.id));
        QVERIFY(!existing || candidate.id != existing->id);
        // The expected id is copied in, so that the rest can be compared field by field.
        FavoriteDevice withoutId = candidate;
        withoutId.id = expected.id;
        // Comparing the JSON first makes a failure print readable field values before the plain
        // equality check runs.
        QCOMPARE(toJson(withoutId), toJson(expected));
        QCOMPARE(withoutId, expected);
    }

    void everyCandidateHasItsOwnId()
    {
        const auto first = kestrine::pairingCandidate(introduced(), earlier());
        const auto second = kestrine::pairingCandidate(introduced(), earlier());
        QVERIFY(first.id != second.id);
    }
};

QTEST_GUILESS_MAIN(TestPairingCandidate)
#include "tst_pairing_candidate.moc"
