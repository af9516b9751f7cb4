/*
 * Talks to logind on the system bus. watch subscribes to PrepareForSleep and re-emits it as
 * powerEvent "sleep" or "woke_up". takeSleepLock asks Inhibit for a "delay" sleep lock and keeps
 * the returned descriptor in m_lock. The lock lasts while that descriptor is open, and
 * releaseSleepLock closes it.
 */
#include "platform/power/LogindSleepMonitor.h"

#include "core/startup/Logging.h"

#include <QDBusArgument>
#include <QDBusMessage>

#include <qcoro/qcorodbuspendingcall.h>

namespace kestrine {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kInhibitTimeoutMs = 5000;
} // namespace

LogindSleepMonitor::LogindSleepMonitor(QDBusConnection systemBus, QObject *parent)
    : QObject(parent), m_bus(std::move(systemBus))
{
}

bool LogindSleepMonitor::watch()
{
    if (!m_bus.isConnected())
        return false;
    return m_bus.connect(kService, kPath, kManager, QStringLiteral("PrepareForSleep"), this,
                         SLOT(onPrepareForSleep(bool)));
}

QCoro::Task<bool> LogindSleepMonitor::takeSleepLock()
{
    // A lock already held returns true without a new call. A call made while another take is in
    // flight returns false at once.
    if (m_lock.isValid() || m_taking || !m_bus.isConnected())
        co_return m_lock.isValid();
    m_taking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Kestrine")
         << QStringLiteral("Telling nearby devices that this one leaves") << QStringLiteral("delay");
    QDBusPendingCall pending = m_bus.asyncCall(call, kInhibitTimeoutMs);
    {
        // The reply holds a copy of the descriptor: it must be gone when the lock is released.
        const QDBusMessage reply = co_await pending;
        // Cleared before the reply is checked, so a failed take can be tried again.
        m_taking = false;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            loggers::trayHelper.warning(QStringLiteral("Could not take the sleep lock"), reply.errorMessage());
            co_return false;
        }
        m_lock = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    }
    // Replacing the pending call drops its own copy of the reply and descriptor, so releasing
    // m_lock later really closes the lock.
    pending = QDBusPendingCall::fromCompletedCall(QDBusMessage());
    if (m_lock.isValid())
        loggers::trayHelper.info(QStringLiteral("Sleep lock taken"));
    co_return m_lock.isValid();
}

void LogindSleepMonitor::releaseSleepLock()
{
    if (!m_lock.isValid())
        return;
    // Assigning an empty descriptor closes the held one, which ends the delay logind granted.
    m_lock = QDBusUnixFileDescriptor();
    loggers::trayHelper.info(QStringLiteral("Sleep lock released"));
}

void LogindSleepMonitor::onPrepareForSleep(bool sleeping)
{
    emit powerEvent(sleeping ? QStringLiteral("sleep") : QStringLiteral("woke_up"));
}

} // namespace kestrine
