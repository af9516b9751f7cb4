#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace kestrine {

// Sleep and wake-up as logind reports them on the system bus (PrepareForSleep), and the "delay"
// sleep lock that lets the program tell its peers it leaves before the machine sleeps: logind
// waits (up to its InhibitDelayMaxSec) until the lock is released.
class LogindSleepMonitor : public QObject {
    Q_OBJECT
public:
    // The bus is passed in, so tests hand over a private bus with a logind of their own.
    explicit LogindSleepMonitor(QDBusConnection systemBus, QObject *parent = nullptr);

    // Starts delivering powerEvent; false when there is no system bus to listen on.
    bool watch();
    // Takes the delay lock unless it is held; false when logind refused or did not answer.
    QCoro::Task<bool> takeSleepLock();
    // Lets a pending sleep go ahead.
    void releaseSleepLock();
    bool holdsSleepLock() const { return m_lock.isValid(); }

signals:
    // "sleep" before the machine sleeps, "woke_up" after it woke.
    void powerEvent(const QString &event);

private slots:
    void onPrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    QDBusUnixFileDescriptor m_lock;
    bool m_taking = false;
};

} // namespace kestrine
