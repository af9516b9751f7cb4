/*
 * Checks that helpTextHtml turns help markdown into rich text that keeps its bold headings and
 * list, but never loads an image or makes a link. The shipped help text is rendered to check its
 * structure. A table of risky markdown inputs then checks that each one keeps its words readable
 * while no image tag, href or forbidden text reaches the HTML. shownText parses the HTML so that
 * the checks match what a reader sees, not the markup.
 */
#include "ui/diagnostics/HelpText.h"

#include "i18n/I18nProviders.h"

#include <QTest>
#include <QTextDocument>

using namespace kestrine;

namespace {

// What a reader sees of the rich text.
QString shownText(const QString &html)
{
    // QTextDocument parses the HTML as a rich text view would, so toPlainText drops tags and
    // decodes entities; an escaped tag such as &lt;img comes back as literal text.
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

class HelpTextTest : public QObject {
    Q_OBJECT
private slots:
    void englishHelpKeepsItsStructure();
    void nothingFetchesOrLinks_data();
    void nothingFetchesOrLinks();
};

void HelpTextTest::englishHelpKeepsItsStructure()
{
    Container container;
    // Uses the help content from the container's current translations rather than a fixed string,
    // so editing the shipped help text can change the heading count checked below.
    const QString html = helpTextHtml(currentTranslations(container)->help().content());
    // Four bold headings over their points.
    QCOMPARE(html.count(QStringLiteral("font-weight:700")), 4);
    // A list item tag shows that the points under each heading are still a list after rendering.
    QVERIFY(html.contains(QStringLiteral("<li")));
    QVERIFY(shownText(html).contains(QStringLiteral("Pairing Devices")));
    QVERIFY(shownText(html).contains(QStringLiteral("Remember to pair only devices you own and trust!")));
}

void HelpTextTest::nothingFetchesOrLinks_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("shown");      // what the reader still sees
    QTest::addColumn<QString>("neverInHtml"); // what must not reach the rich text

    // The image goes away whole, alt text included, and the spaces on both sides of it stay: "see
    // " plus " here" gives "see  here".
    QTest::newRow("remote image") << "1. **A**:\n\t- see ![x](http://127.0.0.1:9/x.png) here" << "see  here"
                                  << "127.0.0.1";
    // An image alone on the line leaves no visible text; the empty expected string matches any
    // output, so only the HTML checks bite here.
    QTest::newRow("local image") << "- ![x](file:///etc/hostname)" << "" << "hostname";
    QTest::newRow("link") << "- [click](https://example.com/a)" << "click" << "example.com";
    QTest::newRow("script link") << "- [click](javascript:alert(1))" << "click" << "javascript";
    // Bare addresses must stay plain text; auto-linking would add an anchor, which the "<a " check
    // catches.
    QTest::newRow("bare address") << "- go to https://example.com now" << "go to https://example.com now" << "<a ";
    QTest::newRow("www address") << "- go to www.example.com now" << "go to www.example.com now" << "<a ";
    // Raw HTML is escaped rather than interpreted: the reader sees the tag as text while the HTML
    // holds no <img.
    QTest::newRow("raw image tag") << "- <img src=\"http://127.0.0.1:9/y.png\">" << "<img src=\"http://127.0.0.1:9/y.png\">"
                                   << "<img";
    QTest::newRow("raw anchor") << "- <a href=\"javascript:x\">y</a>" << "<a href=\"javascript:x\">y</a>" << "<a ";
}

void HelpTextTest::nothingFetchesOrLinks()
{
    QFETCH(QString, markdown);
    QFETCH(QString, shown);
    QFETCH(QString, neverInHtml);
    const QString html = helpTextHtml(markdown);
    QVERIFY2(!html.contains(neverInHtml), qPrintable(html));
    // These two checks apply to every row, on top of the row's own forbidden text.
    QVERIFY2(!html.contains(QStringLiteral("<img")), qPrintable(html));
    QVERIFY2(!html.contains(QStringLiteral("href=\"")), qPrintable(html));
    QVERIFY2(shownText(html).contains(shown), qPrintable(shownText(html)));
}

QTEST_MAIN(HelpTextTest)
#include "tst_help_text.moc"
