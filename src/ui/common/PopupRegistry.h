#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace kestrine {

// The dialogs, sheets and menus that are open, so that "close everything above the home page"
// reaches them too: Qt's popups are not pages of the navigator. The kit's dialog and sheet frames
// add themselves as they start to show (so one still sliding in is closed too) and leave when
// they have closed.
class PopupRegistry : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QObject::QObject;

    Q_INVOKABLE void add(QObject *popup);
    Q_INVOKABLE void remove(QObject *popup);
    // Closes every open popup, the newest first; each reports its own closing as a dismissal.
    void closeAll();
    int count() const { return static_cast<int>(m_popups.size()); }
    // Oldest first; a popup counts from the moment it starts to show until it has closed.
    QList<QObject *> popups() const;

signals:
    void countChanged();

private:
    QList<QPointer<QObject>> m_popups;
};

} // namespace kestrine
