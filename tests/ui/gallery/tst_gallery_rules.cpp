/*
 * Tests the pure gallery rules without any store: which sources exist and their order and names,
 * how a saved filter resolves into the view shown, what filter is saved back, how many grid
 * columns fit, and how many trash days remain. Filter values are -2 for trash, -1 for all, and a
 * source index from 0. Items are built by small helpers with a fixed date and an optional deletion
 * time that places them in the trash. Most cases are data-driven rows.
 */
#include "ui/gallery/GalleryRules.h"

#include "support/GalleryTestLists.h"

#include <QTest>

using namespace kestrine;
using test::ids;
using test::strs;

namespace {

// The parse result is dereferenced unchecked, so only fixed valid timestamps are passed.
DateTime at(const char *iso) { return *DateTime::parseIso8601(QString::fromLatin1(iso)); }

// The id also forms the file name, and every item shares one fixed date; giving `deleted` puts the
// item in the trash.
GalleryItem item(const char *id, std::optional<QString> fingerprint = std::nullopt,
                 std::optional<QString> alias = std::nullopt, std::optional<DateTime> deleted = std::nullopt)
{
    return {QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral(".png"), at("2024-05-01T10:00:00Z"),
            std::move(fingerprint), std::move(alias), deleted};
}

FavoriteDevice paired(const QString &fingerprint, const QString &alias, DeviceType type,
                      std::optional<QString> edited = std::nullopt)
{
    FavoriteDevice device;
    device.fingerprint = fingerprint;
    device.alias = alias;
    device.deviceType = type;
    device.editedAlias = std::move(edited);
    return device;
}

// The labels for this device and for a peer with no known name, plus this device's type.
const GallerySourceNames names{QStringLiteral("This Device"), QStringLiteral("Unknown"), DeviceType::linux};
const QString fpA = QStringLiteral("aa");
const QString fpB = QStringLiteral("bb");
const QString fpC = QStringLiteral("cc");

// Reduces sources to their display names so whole lists can be compared.
QStringList aliases(const GallerySources &sources)
{
    QStringList list;
    for (const GallerySource &s : sources)
        list << s.alias;
    return list;
}

} // namespace

Q_DECLARE_METATYPE(GalleryItems)
Q_DECLARE_METATYPE(FavoriteDevices)
Q_DECLARE_METATYPE(SavedGalleryFilter)
Q_DECLARE_METATYPE(DateTime)

class GalleryRulesTest : public QObject {
    Q_OBJECT
private slots:
    void sources_data()
    {
        QTest::addColumn<GalleryItems>("items");
        QTest::addColumn<FavoriteDevices>("paired");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing") << GalleryItems{} << FavoriteDevices{} << QStringList{};
        // Bob's only image is in the trash, so he is no source. Own images come after peers.
        QTest::newRow("own images last, trash ignored")
            << GalleryItems{item("1"), item("2", fpA, QStringLiteral("Anna")),
                            item("3", fpB, QStringLiteral("Bob"), at("2024-05-02T00:00:00Z"))}
            << FavoriteDevices{} << QStringList{QStringLiteral("Anna"), QStringLiteral("This Device")};
        // Paired devices lead in favourites order, and Bob's edited alias "Bobby" beats both "Bob"
        // and the stored "old B". The unpaired Carl follows, named from item 1 even though item 4
        // has no alias.
        QTest::newRow("paired first in their order, others by newest image")
            << GalleryItems{item("1", fpC, QStringLiteral("Carl")), item("2", fpB, QStringLiteral("old B")),
                            item("3", fpA, QStringLiteral("old A")), item("4", fpC)}
            << FavoriteDevices{paired(fpA, QStringLiteral("Anna"), DeviceType::windows),
                               paired(fpB, QStringLiteral("Bob"), DeviceType::mac, QStringLiteral("Bobby"))}
            << QStringList{QStringLiteral("Anna"), QStringLiteral("Bobby"), QStringLiteral("Carl")};
        // An unpaired peer whose images carry no alias is named with the "Unknown" label.
        QTest::newRow("no name known")
            << GalleryItems{item("1", fpA)} << FavoriteDevices{} << QStringList{QStringLiteral("Unknown")};
    }

    void sources()
    {
        QFETCH(GalleryItems, items);
        QFETCH(FavoriteDevices, paired);
        QFETCH(QStringList, expected);
        QCOMPARE(aliases(gallerySources(items, paired, names)), expected);
    }

    void sourceTypes()
    {
        // A paired peer takes the favourite's type and an unpaired one has none. Own images give a
        // source with no fingerprint and the own-device type, linux.
        const GallerySources sources = gallerySources(
            {item("1", fpA, QStringLiteral("x")), item("2", fpB, QStringLiteral("y")), item("3")},
            {paired(fpA, QStringLiteral("Anna"), DeviceType::android)}, names);
        QCOMPARE(sources.size(), 3);
        QCOMPARE(sources[0].deviceType, std::optional(DeviceType::android));
        QCOMPARE(sources[1].deviceType, std::nullopt);
        QCOMPARE(sources[2].fingerprint, std::nullopt);
        QCOMPARE(sources[2].deviceType, std::optional(DeviceType::linux));
    }

    void filterInEffect_data()
    {
        QTest::addColumn<GalleryItems>("items");
        QTest::addColumn<SavedGalleryFilter>("saved");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<SavedGalleryFilter>("savedAfter");
        // Live items give two sources, fpA at index 0 and this device at 1, plus two trashed
        // items.
        const GalleryItems two{item("1", fpA, QStringLiteral("A")), item("2"), item("3", fpA, QStringLiteral("A")),
                               item("t1", fpA, QStringLiteral("A"), at("2024-05-02T00:00:00Z")),
                               item("t2", std::nullopt, std::nullopt, at("2024-05-03T00:00:00Z"))};
        QTest::newRow("all") << two << SavedGalleryFilter{} << -1 << strs({"1", "2", "3"}) << SavedGalleryFilter{};
        // The trash is ordered by deletion time, latest first: t2 (3 May) before t1 (2 May).
        QTest::newRow("trash, latest deleted first")
            << two << SavedGalleryFilter{-2, {}} << -2 << strs({"t2", "t1"}) << SavedGalleryFilter{-2, {}};
        // The saved index 1 is stale, but fpA is found at index 0, so the fingerprint decides.
        QTest::newRow("saved source found by fingerprint")
            << two << SavedGalleryFilter{1, fpA} << 0 << strs({"1", "3"}) << SavedGalleryFilter{1, fpA};
        // A saved filter with no fingerprint means this device, found here at index 1.
        QTest::newRow("this device")
            << two << SavedGalleryFilter{1, std::nullopt} << 1 << strs({"2"}) << SavedGalleryFilter{1, std::nullopt};
        // fpB matches no source, so the view falls back to all and the saved filter resets.
        QTest::newRow("saved source gone: all, saved reset")
            << two << SavedGalleryFilter{0, fpB} << -1 << strs({"1", "2", "3"}) << SavedGalleryFilter{};
        // With a single source it shows as chosen at 0, while the saved filter stays at the
        // default.
        QTest::newRow("one source: it shows as chosen, saved reset")
            << GalleryItems{item("1", fpA, QStringLiteral("A"))} << SavedGalleryFilter{} << 0 << strs({"1"})
            << SavedGalleryFilter{};
        QTest::newRow("nothing at all") << GalleryItems{} << SavedGalleryFilter{} << -1 << QStringList{}
                                        << SavedGalleryFilter{};
    }

    void filterInEffect()
    {
        QFETCH(GalleryItems, items);
        QFETCH(SavedGalleryFilter, saved);
        // No favourites are passed, so source order comes from the images alone.
        const GalleryView view = galleryView(items, gallerySources(items, {}, names), saved);
        QTEST(view.filter, "filter");
        QTEST(ids(view.shown), "shown");
        QTEST(view.saved, "savedAfter");
    }

    void savedFilter_data()
    {
        QTest::addColumn<int>("sourceCount");
        QTest::addColumn<int>("filter");
        QTest::addColumn<SavedGalleryFilter>("saved");
        QTest::newRow("one source, trash") << 1 << -2 << SavedGalleryFilter{-2, {}};
        // With only one source, choosing it is saved as "all" (-1).
        QTest::newRow("one source, the source") << 1 << 0 << SavedGalleryFilter{-1, {}};
        QTest::newRow("two sources, the second") << 2 << 1 << SavedGalleryFilter{1, fpB};
        QTest::newRow("two sources, all") << 2 << -1 << SavedGalleryFilter{-1, {}};
        QTest::newRow("two sources, trash") << 2 << -2 << SavedGalleryFilter{-2, {}};
    }

    void savedFilter()
    {
        QFETCH(int, sourceCount);
        QFETCH(int, filter);
        GallerySources sources{{fpA, QStringLiteral("A"), std::nullopt}, {fpB, QStringLiteral("B"), std::nullopt}};
        // Trims the list to one source (A) or keeps both.
        sources.resize(sourceCount);
        QTEST(savedFilterFor(filter, sources), "saved");
    }

    void columns_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<int>("columns");
        // The desktop rows agree with about 320 px per column: 1920 → 6, 1280 → 4, 2560 → 8, 800 →
        // 2. Zoom halves the count, and no row drops below 2.
        QTest::newRow("1920") << 1920.0 << true << false << 6;
        QTest::newRow("1920 zoomed") << 1920.0 << true << true << 3;
        QTest::newRow("1280") << 1280.0 << true << false << 4;
        QTest::newRow("1280 zoomed") << 1280.0 << true << true << 2;
        QTest::newRow("800") << 800.0 << true << false << 2;
        QTest::newRow("600 desktop") << 600.0 << true << false << 2;
        QTest::newRow("400 phone zoomed") << 400.0 << false << true << 2;
        QTest::newRow("2560") << 2560.0 << true << false << 8;
    }

    void columns()
    {
        QFETCH(qreal, width);
        QFETCH(bool, desktop);
        QFETCH(bool, zoomed);
        QTEST(galleryColumns(width, desktop, zoomed), "columns");
    }

    void daysLeft_data()
    {
        QTest::addColumn<DateTime>("deleted");
        QTest::addColumn<int>("days");
        // Rows count whole days elapsed, rounded down, from 30. Three days 23 hours gives 30 − 3 =
        // 27, 29 d 23 h gives 1, and 31 days gives −1, not clamped to 0.
        QTest::newRow("just now") << at("2024-05-10T12:00:00Z") << 30;
        QTest::newRow("3 d 23 h") << at("2024-05-06T13:00:00Z") << 27;
        QTest::newRow("31 d, not yet purged") << at("2024-04-09T12:00:00Z") << -1;
        QTest::newRow("29 d 23 h") << at("2024-04-10T13:00:00Z") << 1;
    }

    void daysLeft()
    {
        QFETCH(DateTime, deleted);
        // Every row is measured from the same fixed "now", 10 May 12:00 UTC.
        QTEST(trashDaysLeft(deleted, at("2024-05-10T12:00:00Z")), "days");
    }
};

// No GUI application is needed because the rules take only plain values.
QTEST_GUILESS_MAIN(GalleryRulesTest)
#include "tst_gallery_rules.moc"
