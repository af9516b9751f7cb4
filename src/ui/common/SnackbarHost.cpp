/*
 * Holds the single snackbar message. show replaces its text, kind and action, bumps the serial,
 * and either starts the single-shot timer or stops it while assistive technology is active. The
 * timer's timeout, the close icon and triggerAction all end in dismiss, which clears the action
 * and emits changed.
 */
#include "ui/common/SnackbarHost.h"

#include <QAccessible>

namespace kestrine {

SnackbarHost::SnackbarHost(std::chrono::milliseconds duration, std::function<bool()> assistiveTechnologyActive,
                           QObject *parent)
    : QObject(parent), m_assistiveTechnologyActive(std::move(assistiveTechnologyActive))
{
    if (!m_assistiveTechnologyActive)
        m_assistiveTechnologyActive = [] { return QAccessible::isActive(); };
    m_timer.setSingleShot(true);
    m_timer.setInterval(duration);
    connect(&m_timer, &QTimer::timeout, this, &SnackbarHost::dismiss);
}

void SnackbarHost::showInfo(const QString &text, const QString &actionLabel, std::function<void()> action)
{
    show(false, text, actionLabel, std::move(action));
}

void SnackbarHost::showError(const QString &text, const QString &actionLabel, std::function<void()> action)
{
    show(true, text, actionLabel, std::move(action));
}

void SnackbarHost::show(bool error, const QString &text, const QString &actionLabel, std::function<void()> action)
{
    m_shown = true;
    m_error = error;
    m_text = text;
    // An action needs both a label and something to run; either alone gives the close icon.
    m_action = actionLabel.isEmpty() ? std::function<void()>{} : std::move(action);
    m_hasAction = static_cast<bool>(m_action);
    m_actionLabel = m_hasAction ? actionLabel : QString();
    ++m_serial;
    if (m_assistiveTechnologyActive())
        m_timer.stop();
    else
        m_timer.start();
    emit changed();
}

void SnackbarHost::triggerAction()
{
    if (!m_shown || !m_action)
        return;
    // The action is copied before dismiss clears m_action and run only after it, so an action that
    // shows a new message is not hidden straight away.
    const std::function<void()> action = m_action;
    dismiss();
    action();
}

void SnackbarHost::dismiss()
{
    m_timer.stop();
    // The timer is stopped even when nothing is shown, and a second dismiss emits nothing.
    if (!m_shown)
        return;
    m_shown = false;
    m_action = {};
    emit changed();
}

} // namespace kestrine
