/*
 * Checks the kit's rows in two views of one page, left-to-right and right-to-left, by measuring
 * rectangles in scene coordinates. The title must start near the leading edge after any glyph, and
 * the indicator must lie past the title's trailing end. paintedText finds where a Text draws its
 * line, textItem finds a Text descendant by its string, and sceneRect maps bounds into the scene.
 * The last test flips the open left-to-right view at run time and polls until the glyph crosses
 * the row's middle.
 */
#include "support/QmlUiFixture.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace kestrine;

// The kit's rows in both reading directions: the title at the leading edge (beside the glyph
// when there is one), the indicator at the trailing end, and the two apart.
class KitLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Index 0 holds the left-to-right view and index 1 the right-to-left one; every test picks
        // its view by that rule. The direction is an initial property, so the page is created
        // already mirrored.
        for (const bool rightToLeft : {false, true}) {
            QQuickView &view = m_views[rightToLeft ? 1 : 0];
            m_fixture.publish(*view.engine());
            view.setInitialProperties({{QStringLiteral("rightToLeft"), rightToLeft}});
            view.setSource(QUrl::fromLocalFile(QStringLiteral(KIT_QML_DIR "/KitRows.qml")));
            QVERIFY2(view.status() == QQuickView::Ready,
                     qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
        }
    }

    void titleLeadsAndIndicatorTrails_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("rightToLeft");
        // Four rows, one case per direction, eight cases in all.
        for (const char *row : {"switchRow", "checkRow", "radioRow", "listRow"}) {
            QTest::addRow("%s, left to right", row) << QString::fromLatin1(row) << false;
            QTest::addRow("%s, right to left", row) << QString::fromLatin1(row) << true;
        }
    }

    void titleLeadsAndIndicatorTrails()
    {
        QFETCH(QString, object);
        QFETCH(bool, rightToLeft);
        QQuickItem *row = m_views[rightToLeft ? 1 : 0].rootObject()->findChild<QQuickItem *>(object);
        QVERIFY(row);
        QCOMPARE(row->property("mirrored").toBool(), rightToLeft);
        // The title is the Text descendant whose string equals the row's text. An empty text finds
        // nothing and fails the check.
        QQuickItem *title = textItem(row, row->property("text").toString());
        QVERIFY(title);
        // Polled until the text is laid out; with a zero content width the painted rectangle would
        // be empty.
        QTRY_VERIFY(title->property("contentWidth").toReal() > 0);
        const QRectF text = paintedText(title);
        const QRectF box = sceneRect(row);
        // Distance from the row's leading edge to where the title begins, and what may lie
        // between: the row's padding, and the glyph with its gap.
        const qreal leading = rightToLeft ? box.right() - text.right() : text.left() - box.left();
        // Allowed distance is the leading padding plus 1 px of slack, so padding 16 gives 17. A
        // visible glyph adds its width and a 16 px gap, so a 24 px glyph raises the limit to 57.
        qreal allowed = row->property(rightToLeft ? "rightPadding" : "leftPadding").toReal() + 1;
        // The glyph is the Text showing the icon name. Rows without an icon name, or whose glyph
        // is hidden, skip this check.
        if (QQuickItem *glyph = textItem(row, row->property("iconName").toString()); glyph && glyph->isVisible()) {
            allowed += glyph->width() + 16;
            // The glyph before the title.
            const QRectF mark = sceneRect(glyph);
            QVERIFY(rightToLeft ? mark.left() >= text.right() : mark.right() <= text.left());
        }
        QVERIFY2(leading <= allowed, qPrintable(QStringLiteral("title %1 px from the leading edge, at most %2")
                                                    .arg(leading).arg(allowed)));

        // A missing or null indicator property yields nullptr, and such rows skip the trailing
        // check.
        if (auto *indicator = row->property("indicator").value<QQuickItem *>()) {
            const QRectF mark = sceneRect(indicator);
            // Only the order is checked. Left-to-right, the indicator starts at or after the
            // title's end; right-to-left, it ends at or before the title's start.
            QVERIFY2(rightToLeft ? mark.right() <= text.left() : text.right() <= mark.left(),
                     qPrintable(QStringLiteral("title %1..%2, indicator %3..%4")
                                    .arg(text.left()).arg(text.right()).arg(mark.left()).arg(mark.right())));
        }
    }

    // Choosing Arabic in the language dialog turns the open window round.
    void rowsTurnRoundWhenTheDirectionChanges()
    {
        // Works on the left-to-right view and switches it back at the end, leaving the view as it
        // was created.
        QQuickView &view = m_views[0];
        QQuickItem *row = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("switchRow"));
        QQuickItem *glyph = textItem(row, QStringLiteral("mouse"));
        QVERIFY(glyph);
        // The glyph's centre, in scene coordinates, is compared with half the row's width.
        QVERIFY(sceneRect(glyph).center().x() < row->width() / 2);
        view.rootObject()->setProperty("rightToLeft", true);
        // Polled, so the check holds whether the layout updates at once or on a later pass.
        QTRY_VERIFY(sceneRect(glyph).center().x() > row->width() / 2);
        view.rootObject()->setProperty("rightToLeft", false);
        QTRY_VERIFY(sceneRect(glyph).center().x() < row->width() / 2);
    }

private:
    static QRectF sceneRect(QQuickItem *item)
    {
        // The item's own bounds from its origin, carried through every parent transform.
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // Where a Text item draws its (single-line) text, in scene coordinates.
    static QRectF paintedText(QQuickItem *text)
    {
        const qreal width = text->property("contentWidth").toReal();
        // effectiveHorizontalAlignment already includes mirroring, so a right-to-left title reads
        // as right-aligned. Any other alignment keeps the left-padding start.
        const int align = text->property("effectiveHorizontalAlignment").toInt();
        qreal x = text->property("leftPadding").toReal();
        // Take a 200 px item with 60 px of text. Right alignment with 8 px right padding starts
        // the line at 200 − 8 − 60 = 132. Centring starts it at (200 − 60) / 2 = 70, without
        // padding.
        if (align == Qt::AlignRight)
            x = text->width() - text->property("rightPadding").toReal() - width;
        else if (align == Qt::AlignHCenter)
            x = (text->width() - width) / 2;
        // Uses the full item height; callers only use the horizontal extent.
        return text->mapRectToScene(QRectF(x, 0, width, text->height()));
    }

    static QQuickItem *textItem(QQuickItem *under, const QString &value)
    {
        // An empty value matches nothing, so a row without an icon name cannot pick up an empty
        // Text.
        if (value.isEmpty())
            return nullptr;
        // Breadth-first over visual children: the shallowest match wins, and items at the same
        // depth are tried in childItems order.
        QList<QQuickItem *> queue = under->childItems();
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            // QQuickText is the C++ class behind QML Text, so Text items and their subclasses
            // match.
            if (item->inherits("QQuickText") && item->property("text").toString() == value)
                return item;
            queue.append(item->childItems());
        }
        return nullptr;
    }

    test::QmlUiFixture m_fixture;
    QQuickView m_views[2];
};

QTEST_MAIN(KitLayoutTest)
#include "tst_kit_layout.moc"
