/*
 * Tracks open popups in showing order as weak pointers. add appends an entry and watches for its
 * destruction, remove stops watching and drops the entry, and closeAll asks each live popup to
 * close, newest first; every change to the list emits countChanged.
 */
#include "ui/common/PopupRegistry.h"

namespace kestrine {

void PopupRegistry::add(QObject *popup)
{
    if (!popup || m_popups.contains(popup))
        return;
    m_popups.append(popup);
    // By the time this runs the entry may already read null, so null entries and matching entries
    // are both removed.
    connect(popup, &QObject::destroyed, this, [this, popup] {
        m_popups.removeIf([popup](const QPointer<QObject> &p) { return p.isNull() || p.data() == popup; });
        emit countChanged();
    });
    emit countChanged();
}

void PopupRegistry::remove(QObject *popup)
{
    if (!popup || !m_popups.contains(popup))
        return;
    disconnect(popup, &QObject::destroyed, this, nullptr);
    m_popups.removeAll(popup);
    emit countChanged();
}

QList<QObject *> PopupRegistry::popups() const
{
    QList<QObject *> open;
    for (const QPointer<QObject> &popup : m_popups) {
        if (popup)
            open.append(popup.data());
    }
    return open;
}

void PopupRegistry::closeAll()
{
    // Works on a copy, because a popup's close may call remove and change the list during the
    // loop.
    const QList<QPointer<QObject>> open = m_popups;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (*it)
            QMetaObject::invokeMethod(it->data(), "close");
    }
}

} // namespace kestrine
