/*
 * Tests GalleryPageModel through PageFixture, which seeds a UiFixture store with four images and
 * builds the model on them. The tests cover filter chips and the saved filter, selection by long
 * press and tap, trash and restore with snackbar texts, and permanent deletion answered through
 * the fixture's fake dialogs. They also cover a failing store write and the three outcomes of
 * sharing. Store state is checked through the same GalleryNotifier the model uses.
 */
#include "ui/gallery/GalleryPageModel.h"

#include "support/AwaitTask.h"
#include "support/GalleryTestLists.h"
#include "support/StoreTestSupport.h"
#include "support/UiFixture.h"

#include "ui/viewer/actions/ImageActionServices.h"

#include <QFile>
#include <QTest>

using namespace kestrine;
using test::strs;

namespace {

// A 40-character peer fingerprint made of "ab" repeated twenty times.
const QString peer = QStringLiteral("ab").repeated(20);

// Four images: two of a peer, two of this device, newest first (p1, o1, p2, o2).
struct PageFixture {
    test::UiFixture f;
    GalleryNotifier &gallery = f.container.read(galleryProvider);
    std::unique_ptr<GalleryPageModel> model;

    PageFixture()
    {
        // An empty file is created for each item so it has something on disk, which the
        // permanent-delete test checks is removed.
        const auto add = [this](const char *name, bool fromPeer) {
            const QString file = QString::fromLatin1(name) + QStringLiteral(".png");
            QFile(gallery.galleryItemPath(file)).open(QIODevice::WriteOnly);
            gallery.addToGallery(file, DateTime::nowUtc(), fromPeer ? std::optional(peer) : std::nullopt,
                                 fromPeer ? std::optional(QStringLiteral("Anna")) : std::nullopt);
        };
        // Items are added oldest first, so the newest-first order shown is p1, o1, p2, o2.
        add("o2", false);
        add("p2", true);
        add("o1", false);
        add("p1", true);
        model = std::make_unique<GalleryPageModel>(f.ui);
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (const GalleryItem &item : model->shown())
            names << item.fileName.chopped(4);
        return names;
    }
    // Counts items in the store that carry a deletion time, whatever the model currently shows.
    int trashed() const
    {
        int n = 0;
        for (const GalleryItem &item : gallery.state())
            n += item.whenDeleted ? 1 : 0;
        return n;
    }
    // Puts a copy of the default action services into the container with `share` replaced; call it
    // before the model's share().
    void useShare(std::function<QCoro::Task<bool>(QStringList)> share)
    {
        auto services = std::make_shared<ImageActionServices>(defaultImageActionServices());
        services->share = std::move(share);
        f.container.overrideWith(imageActionServicesProvider, services);
    }
};

} // namespace

class GalleryPageModelTest : public QObject {
    Q_OBJECT
private slots:
    void chipsFilterAndTheChoiceIsKept()
    {
        PageFixture p;
        // There are two sources, the peer "Anna" and this device, so the "All" chip is offered.
        QCOMPARE(p.model->sources().size(), 2);
        QVERIFY(p.model->showAllChip());
        QCOMPARE(p.shownNames(), strs({"p1", "o1", "p2", "o2"}));
        // Filter 0 is the first source, the peer, and shows only p1 and p2.
        p.model->selectFilter(0);
        QCOMPARE(p.shownNames(), strs({"p1", "p2"}));
        // A new page of the same process starts from the choice.
        QCOMPARE(p.model->savedFilter(), (SavedGalleryFilter{0, peer}));
        // All the peer's images go to the trash: the source is gone, and the one left shows as chosen.
        p.gallery.moveToTrash([](const GalleryItem &i) { return i.fingerprint.has_value(); }, DateTime::nowUtc());
        QCOMPARE(p.model->filter(), 0);
        QCOMPARE(p.model->savedFilter(), SavedGalleryFilter{});
        QCOMPARE(p.shownNames(), strs({"o1", "o2"}));
        QVERIFY(!p.model->showAllChip());
    }

    void selectionCounts()
    {
        PageFixture p;
        // A long press enters selection mode with that row selected.
        p.model->longPress(0);
        QVERIFY(p.model->selectionMode());
        QCOMPARE(p.model->selectionText(), QStringLiteral("1 of 4 selected"));
        // In selection mode a tap toggles the row: 1 + row 2 gives 2 of 4.
        p.model->tap(2);
        QCOMPARE(p.model->selectionText(), QStringLiteral("2 of 4 selected"));
        // A long press on an already selected row does not deselect it, so the count stays at 2.
        p.model->longPress(2);
        QCOMPARE(p.model->selectedCount(), 2);
        p.model->selectAll();
        QCOMPARE(p.model->selectionText(), QStringLiteral("4 of 4 selected"));
        // Tapping every row deselects all four, and an empty selection leaves selection mode.
        for (int row = 0; row < 4; ++row)
            p.model->tap(row);
        QVERIFY(!p.model->selectionMode());
        // Another filter ends the selection.
        p.model->longPress(1);
        p.model->selectFilter(1);
        QVERIFY(!p.model->selectionMode());
        QCOMPARE(p.model->selectedCount(), 0);
    }

    void trashRestoreAndDelete()
    {
        PageFixture p;
        p.model->longPress(0);
        p.model->tap(1);
        // The argument false moves the selection to the trash; true, used below, restores it.
        test::await(p.model->moveSelected(false));
        QCOMPARE(p.trashed(), 2);
        // The snackbar text carries the count of moved items.
        QCOMPARE(p.f.snackbars.text(), QStringLiteral("(2) Moved to Trash"));
        QVERIFY(!p.model->selectionMode());

        p.model->openTrash();
        QVERIFY(p.model->inTrash());
        QCOMPARE(p.shownNames().size(), 2);
        p.model->longPress(0);
        // Restores one of the two trashed items, leaving one.
        test::await(p.model->moveSelected(true));
        QCOMPARE(p.trashed(), 1);
        QCOMPARE(p.f.snackbars.text(), QStringLiteral("Restored"));

        // "Empty Trash Now": asks with the file's name; Cancel keeps it, OK deletes item and file.
        const GalleryItem last = p.model->shown().first();
        const QString path = p.gallery.galleryItemPath(last);
        // The answer queue drives the confirmation dialog: false is Cancel.
        p.f.dialogs.answers = {QVariant(false)};
        p.model->emptyTrash();
        // emptyTrash is not awaited, so the test polls until the model is no longer busy.
        QTRY_VERIFY(!p.model->busy());
        QCOMPARE(p.f.dialogs.opened.last().properties.value(QStringLiteral("message")).toString(),
                 QStringLiteral("File: %1").arg(last.fileName));
        QCOMPARE(p.trashed(), 1);
        p.f.dialogs.answers = {QVariant(true)};
        p.model->emptyTrash();
        QTRY_VERIFY(!p.model->busy());
        QCOMPARE(p.trashed(), 0);
        // Confirming deletes the file on disk as well as the store item.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(p.f.snackbars.text(), QStringLiteral("Deleted permanently"));
        QCOMPARE(p.model->count(), 0);
    }

    void aFailingStoreWriteKeepsTheSelection()
    {
        PageFixture p;
        p.model->longPress(0);
        {
            // Store writes fail only while `fail` is alive, which covers the move.
            test::WritesFail fail;
            test::await(p.model->moveSelected(false));
        }
        QCOMPARE(p.trashed(), 0);
        QVERIFY(p.model->selectionMode());
        QCOMPARE(p.model->selectedCount(), 1);
        // On failure nothing moves, the selection stays for a retry, and an error snackbar is
        // shown.
        QVERIFY(p.f.snackbars.isError());
    }

    void shareOutcomes_data()
    {
        QTest::addColumn<int>("outcome"); // 1 taken, 0 dismissed, -1 fails
        QTest::addColumn<bool>("selectionLeft");
        QTest::addColumn<bool>("error");
        QTest::newRow("taken: selection ends") << 1 << false << false;
        QTest::newRow("dismissed: selection stays") << 0 << true << false;
        QTest::newRow("fails: selection ends, error shown") << -1 << false << true;
    }

    void shareOutcomes()
    {
        QFETCH(int, outcome);
        PageFixture p;
        QStringList shared;
        // The fake share records the paths it was given, returns true or false for taken or
        // dismissed, or throws to fail.
        p.useShare([&shared, outcome](QStringList paths) -> QCoro::Task<bool> {
            shared = paths;
            if (outcome < 0)
                throw std::runtime_error("No file manager");
            co_return outcome > 0;
        });
        // Row 2 is selected before row 0, so the shared paths must follow selection order, not row
        // order.
        p.model->longPress(2);
        p.model->tap(0);
        test::await(p.model->share());
        QCOMPARE(shared, (QStringList{p.gallery.galleryItemPath(p.model->shown()[2]),
                                      p.gallery.galleryItemPath(p.model->shown()[0])}));
        QTEST(p.model->selectionMode(), "selectionLeft");
        // Only the failing share should leave an error snackbar.
        QTEST(p.f.snackbars.isShown() && p.f.snackbars.isError(), "error");
    }
};

QTEST_MAIN(GalleryPageModelTest)
#include "tst_gallery_page_model.moc"
