#pragma once

// logind's sleep interface on a bus of the test's choosing (a private bus that the program under
// test takes for its system bus): Inhibit hands out a lock whose release the test sees, and the
// test sends PrepareForSleep.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace kestrine::test {

class FakeLogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogindManager(QDBusConnection bus) : m_bus(std::move(bus))
    {
        m_registered = m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                                            QDBusConnection::ExportScriptableSlots |
                                                QDBusConnection::ExportScriptableSignals) &&
                       m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogindManager() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        for (const Lock &lock : m_locks)
            ::close(lock.readEnd);
    }

    bool isRegistered() const { return m_registered; }
    // "what|who|mode" of every Inhibit call.
    QStringList inhibitCalls;
    int heldLocks() const
    {
        int held = 0;
        for (const Lock &lock : m_locks)
            held += lock.held ? 1 : 0;
        return held;
    }

    void sendPrepareForSleep(bool start) { emit PrepareForSleep(start); }

public slots:
    Q_SCRIPTABLE QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                                 const QString &mode)
    {
        Q_UNUSED(why);
        inhibitCalls << what + QLatin1Char('|') + who + QLatin1Char('|') + mode;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        // The reply carries a copy; the lock is released when every copy of the write end is gone.
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        Lock &lock = m_locks.emplace_back(Lock{ends[0], true, std::make_shared<QSocketNotifier>(ends[0], QSocketNotifier::Read)});
        const std::size_t index = m_locks.size() - 1;
        connect(lock.notifier.get(), &QSocketNotifier::activated, this, [this, index] {
            Lock &l = m_locks[index];
            char byte;
            if (::read(l.readEnd, &byte, 1) <= 0) {
                l.held = false;
                l.notifier->setEnabled(false);
                emit lockReleased();
            }
        });
        return handed;
    }

signals:
    Q_SCRIPTABLE void PrepareForSleep(bool start);
    void lockReleased();

private:
    struct Lock {
        int readEnd;
        bool held;
        std::shared_ptr<QSocketNotifier> notifier;
    };
    QDBusConnection m_bus;
    std::vector<Lock> m_locks;
    bool m_registered = false;
};

} // namespace kestrine::test
