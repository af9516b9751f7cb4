#pragma once

#include "core/records/Enums.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace kestrine {

// What the window's own QML asks of the program: the layout rule, the quit shortcut, the back
// button's words, and the home page's view model once the program has started.
class ShellController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *home READ home NOTIFY homeChanged)
    Q_PROPERTY(bool quitShortcutEnabled READ quitShortcutEnabled CONSTANT)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY localeChanged)
    // The current language is written right to left: the whole window mirrors.
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY localeChanged)
public:
    using QObject::QObject;

    QObject *home() const { return m_home; }
    void setHome(QObject *home);
    // Control+Q quits on Linux only.
    bool quitShortcutEnabled() const;
    QString backLabel() const;
    bool rightToLeft() const;
    void setLocale(AppLocale locale);
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

    Q_INVOKABLE static bool isCompact(qreal windowWidth);
    Q_INVOKABLE void quit();

signals:
    void homeChanged();
    void localeChanged();

private:
    QPointer<QObject> m_home;
    AppLocale m_locale = AppLocale::en;
    std::function<void()> m_quit;
};

} // namespace kestrine
