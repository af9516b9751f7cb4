/*
 * Holds the window-wide state that the shell QML binds to. The back label and the text direction
 * are both derived from the stored locale and refresh on localeChanged. The quit action is
 * injected through setQuit.
 */
#include "ui/shell/ShellController.h"

#include "ui/common/Layout.h"
#include "ui/common/ToolkitTexts.h"

#include "core/startup/Platform.h"

#include <QLocale>

namespace kestrine {

void ShellController::setHome(QObject *home)
{
    m_home = home;
    emit homeChanged();
}

bool ShellController::quitShortcutEnabled() const { return isPlatformIn({Platform::linux}); }

QString ShellController::backLabel() const { return backButtonLabel(m_locale); }

bool ShellController::rightToLeft() const
{
    // The direction comes from the locale's tag, so a right-to-left language mirrors the window.
    return QLocale(localeTag(m_locale)).textDirection() == Qt::RightToLeft;
}

void ShellController::setLocale(AppLocale locale)
{
    // An unchanged locale emits nothing, which avoids needless re-evaluation of the label and
    // direction bindings.
    if (locale == m_locale)
        return;
    m_locale = locale;
    emit localeChanged();
}

bool ShellController::isCompact(qreal windowWidth) { return isCompactWidth(windowWidth); }

void ShellController::quit()
{
    // Does nothing until setQuit has been called.
    if (m_quit)
        m_quit();
}

} // namespace kestrine
