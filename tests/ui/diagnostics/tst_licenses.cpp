/*
 * Checks the licence texts that bundledLicenses returns for display: how many entries there are,
 * that each has a name, a package and a real text, and that chosen libraries carry wording from
 * their licences. find returns the first entry whose name starts with a prefix, or null, and the
 * Qt and QCoro lookups are verified before use. The Boost entry must be that licence alone, with
 * its heading first and no per-file sections.
 */
#include "ui/diagnostics/Licenses.h"

#include <QTest>

using namespace kestrine;

class LicensesTest : public QObject {
    Q_OBJECT
private slots:
    void everyLinkedLibraryHasItsText();
    void boostIsItsLicenceAlone();
};

namespace {
// Returns a pointer into the caller's list, so it is valid only while that list lives; the name
// only has to start with the prefix.
const LicenseEntry *find(const QList<LicenseEntry> &entries, const QString &prefix)
{
    for (const LicenseEntry &e : entries)
        if (e.name.startsWith(prefix))
            return &e;
    return nullptr;
}
} // namespace

void LicensesTest::everyLinkedLibraryHasItsText()
{
    const QList<LicenseEntry> entries = bundledLicenses();
    // The count is fixed, so adding or removing a bundled library must update it.
    QCOMPARE(entries.size(), 11);
    for (const LicenseEntry &e : entries) {
        QVERIFY2(!e.name.isEmpty() && !e.package.isEmpty(), qPrintable(e.package));
        // Read from the build machine's /usr/share/doc, not a placeholder.
        QVERIFY2(!e.text.startsWith(QStringLiteral("See /usr/share/doc")), qPrintable(e.package));
    }
    const LicenseEntry *qt = find(entries, QStringLiteral("Qt 6 (Core"));
    QVERIFY(qt);
    QVERIFY(qt->text.contains(QStringLiteral("LGPL-3")));
    const LicenseEntry *qcoro = find(entries, QStringLiteral("QCoro"));
    QVERIFY(qcoro);
    QVERIFY(qcoro->text.contains(QStringLiteral("Permission is hereby granted")));
    QVERIFY(find(entries, QStringLiteral("OpenSSL"))->text.contains(QStringLiteral("Apache")));
}

void LicensesTest::boostIsItsLicenceAlone()
{
    const QList<LicenseEntry> entries = bundledLicenses();
    const LicenseEntry *boost = find(entries, QStringLiteral("Boost"));
    QVERIFY(boost);
    // The text must open with the licence heading, a blank line and the grant, so nothing may come
    // before it.
    QVERIFY2(boost->text.startsWith(QStringLiteral("Boost Software License - Version 1.0 - August 17th, 2003\n\n"
                                                   "Permission is hereby granted")),
             qPrintable(boost->text.left(200)));
    QVERIFY(boost->text.contains(QStringLiteral("\n\nTHE SOFTWARE IS PROVIDED \"AS IS\"")));
    // The whole licence and no per-file notices.
    QVERIFY(boost->text.size() < 2000);
    QVERIFY(!boost->text.contains(QStringLiteral("Files:")));
}

QTEST_GUILESS_MAIN(LicensesTest)
#include "tst_licenses.moc"
