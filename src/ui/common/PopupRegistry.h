#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace kestrine {

// The dialogs, sheets and menus that are open, so that "close everything above the home page"
// reaches them too: Qt's popups are not pages of the navigator. The kit's dialog and sheet frames
// add themselves when they open and leave when they close.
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

signals:
    void countChanged();

private:
    QList<QPointer<QObject>> m_popups;
};

} // namespace kestrine
