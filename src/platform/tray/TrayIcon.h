#pragma once

#include "core/records/Enums.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace kestrine {

// The tray icon with its two entries, "open" and "close" (keyed by the entry's name). Whoever owns
// it must delete it before the application object goes: an icon left to the application's own
// clean-up crashes it at exit once a tray has embedded the icon.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon &icon, const QString &tooltip, QObject *parent = nullptr);

    // Changes the entries' texts, and the side the menu reads from, in place: re-creating the icon
    // would register a second item with the tray.
    void setTexts(const QString &showText, const QString &quitText, Qt::LayoutDirection direction = Qt::LeftToRight);
    void show() { m_icon.show(); }
    // Takes the icon out of the tray. Safe inside a menu entry's handler, unlike deleting it.
    void hide() { m_icon.hide(); }
    bool isVisible() const { return m_icon.isVisible(); }
    // Whether a tray (an XEmbed tray or a StatusNotifier host) can show the icon now. A tray that
    // starts later embeds the icon already shown.
    static bool isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    QMenu &menu() { return m_menu; }
    QSystemTrayIcon &systemTrayIcon() { return m_icon; }

signals:
    // A left press on the icon (other buttons do nothing; a right press opens the menu, which
    // the tray or Qt itself does).
    void iconTriggered();
    void entryChosen(TrayEntry entry);

private:
    QAction *addEntry(TrayEntry entry);

    QMenu m_menu;
    // Declared after the menu, so it goes first and never refers to a deleted menu.
    QSystemTrayIcon m_icon;
};

} // namespace kestrine
