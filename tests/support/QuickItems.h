#pragma once

// Finding and clicking items of a Qt Quick window the way a user sees them: by their text, among
// everything the window shows (popups included).

#include "ui/common/PopupRegistry.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace kestrine::test {

// The first visible item whose `text` (or, when given, `property`) equals `value`, searched
// depth-first under the window's root item.
inline QQuickItem *findShown(QQuickWindow &window, const QString &value, const char *property = "text")
{
    QList<QQuickItem *> queue{window.contentItem()->parentItem() ? window.contentItem()->parentItem()
                                                                 : window.contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item->isVisible() || item->opacity() == 0)
            continue;
        if (item->property(property).toString() == value)
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

inline QQuickItem *findButton(QQuickWindow &window, const QString &text)
{
    QList<QQuickItem *> queue{window.contentItem()->parentItem() ? window.contentItem()->parentItem()
                                                                 : window.contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (!item->isVisible())
            continue;
        if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

inline void clickItem(QQuickWindow &window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// True once `count` popups are open and each has finished its enter transition (a click during
// the transition may miss a button that is still moving).
inline bool waitOpened(const PopupRegistry &popups, int count = 1)
{
    return QTest::qWaitFor([&] {
        const QList<QObject *> open = popups.popups();
        if (open.size() != count)
            return false;
        for (QObject *popup : open) {
            if (!popup->property("opened").toBool())
                return false;
        }
        return true;
    }, 15000);
}

// QTest::keyClicks only takes widgets.
inline void typeText(QQuickWindow &window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(&window, c.toLatin1());
}

} // namespace kestrine::test
