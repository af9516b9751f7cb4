#include "platform/tray/TrayIcon.h"

namespace kestrine {

TrayIcon::TrayIcon(const QIcon &icon, const QString &tooltip, QObject *parent) : QObject(parent)
{
    addEntry(TrayEntry::open);
    addEntry(TrayEntry::close);
    m_icon.setIcon(icon);
    m_icon.setToolTip(tooltip);
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit iconTriggered();
    });
}

QAction *TrayIcon::addEntry(TrayEntry entry)
{
    QAction *action = m_menu.addAction(enumName(entry));
    action->setObjectName(enumName(entry));
    connect(action, &QAction::triggered, this, [this, action] {
        // The entry is found by its key, as a menu rebuilt elsewhere would be.
        if (const auto chosen = enumFromName<TrayEntry>(action->objectName()))
            emit entryChosen(*chosen);
    });
    return action;
}

void TrayIcon::setTexts(const QString &showText, const QString &quitText, Qt::LayoutDirection direction)
{
    // The window mirrors itself for a right-to-left language; the menu is a widget of its own.
    m_menu.setLayoutDirection(direction);
    for (QAction *action : m_menu.actions()) {
        const auto entry = enumFromName<TrayEntry>(action->objectName());
        if (entry)
            action->setText(*entry == TrayEntry::open ? showText : quitText);
    }
}

} // namespace kestrine
