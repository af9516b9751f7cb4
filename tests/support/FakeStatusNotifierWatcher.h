#pragma once

// A StatusNotifier host's watcher on the session bus: with it registered, Qt shows tray icons as
// StatusNotifier items (their menus as com.canonical.dbusmenu) instead of looking for an XEmbed
// tray. It runs on a thread and a bus connection of its own, so that a tray icon in the test's own
// process can ask it questions synchronously, as Qt does.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>

namespace kestrine::test {

class StatusNotifierWatcherObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public slots:
    // Records only: nobody here listens for the watcher's signals.
    void RegisterStatusNotifierItem(const QString &service)
    {
        QMutexLocker lock(&m_mutex);
        m_items << service;
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

class FakeStatusNotifierWatcher {
public:
    FakeStatusNotifierWatcher()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("kestrine-fake-watcher")))
    {
        m_registered = m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_object,
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                       m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        m_object.moveToThread(&m_thread);
        m_thread.start();
    }
    ~FakeStatusNotifierWatcher()
    {
        m_bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("kestrine-fake-watcher"));
    }

    bool isRegistered() const { return m_registered; }
    // The StatusNotifier items' bus names, in the order they registered.
    QStringList items() const { return m_object.items(); }

private:
    QDBusConnection m_bus;
    QThread m_thread;
    StatusNotifierWatcherObject m_object;
    bool m_registered = false;
};

} // namespace kestrine::test
