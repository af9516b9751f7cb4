/*
 * Every query goes through callAndWait, which sends an asynchronous call on the probe's named
 * connection and spins the event loop until a reply or a deadline. entries() reads the root's
 * direct children from GetLayout and keeps only visible non-separator ones. labels() and click()
 * both build on entries(), so each click fetches the layout afresh and sends Event with the id
 * found there. Any missing reply, D-Bus error or timeout comes back as an empty optional or false.
 */
#pragma once

// Reads and clicks a StatusNotifier item's menu (com.canonical.dbusmenu at /MenuBar) and activates
// the item, from a bus connection of its own and without blocking the event loop, so the item may
// live in the same process.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTest>

#include <optional>

namespace kestrine::test {

struct DBusMenuEntry {
    int id = 0;
    QString label;
};

class DBusMenuProbe {
public:
    explicit DBusMenuProbe(QString itemService)
        : m_service(std::move(itemService)),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("kestrine-menu-probe")))
    {
    }
    // Closes the connection by the same fixed name the constructor opened it under.
    ~DBusMenuProbe() { QDBusConnection::disconnectFromBus(QStringLiteral("kestrine-menu-probe")); }

    // The visible entries of the menu's first level, or none when the item did not answer.
    std::optional<QList<DBusMenuEntry>> entries()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/MenuBar"),
                                                           QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("GetLayout"));
        // Parent 0 is the root, depth 1 stops at its direct children, and the empty name list asks
        // for every property.
        call << 0 << 1 << QStringList{};
        const std::optional<QDBusMessage> reply = callAndWait(call);
        // The reply carries a revision and then the layout, so fewer than two arguments counts as
        // no answer.
        if (!reply || reply->arguments().size() < 2)
            return std::nullopt;
        const QDBusArgument layout = reply->arguments().at(1).value<QDBusArgument>();
        QList<DBusMenuEntry> entries;
        int rootId = 0;
        QVariantMap rootProperties;
        layout.beginStructure();
        layout >> rootId >> rootProperties;
        layout.beginArray();
        while (!layout.atEnd()) {
            QDBusVariant child;
            layout >> child;
            const QDBusArgument item = child.variant().value<QDBusArgument>();
            DBusMenuEntry entry;
            QVariantMap properties;
            item.beginStructure();
            item >> entry.id >> properties;
            item.endStructure();
            // An entry without a "visible" property counts as visible, and separators are dropped,
            // so only entries that can be chosen get listed.
            if (properties.value(QStringLiteral("visible"), true).toBool() &&
                properties.value(QStringLiteral("type")).toString() != QLatin1String("separator")) {
                entry.label = properties.value(QStringLiteral("label")).toString();
                entries << entry;
            }
        }
        layout.endArray();
        layout.endStructure();
        return entries;
    }

    std::optional<QStringList> labels()
    {
        const auto list = entries();
        if (!list)
            return std::nullopt;
        QStringList result;
        for (const DBusMenuEntry &entry : *list)
            result << entry.label;
        return result;
    }

    // Clicks the entry with this label, as a tray does when the user chooses it.
    bool click(const QString &label)
    {
        const auto list = entries();
        if (!list)
            return false;
        // Only the first entry with a matching label is clicked.
        for (const DBusMenuEntry &entry : *list) {
            if (entry.label != label)
                continue;
            QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/MenuBar"),
                                                               QStringLiteral("com.canonical.dbusmenu"),
                                                               QStringLiteral("Event"));
            // The arguments are the entry id, the event name, a variant payload and a zero
            // timestamp.
            call << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            // True means the item replied without an error, not that it acted on the click.
            return callAndWait(call).has_value();
        }
        return false;
    }

    // A left click on the icon.
    bool activate()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << 0 << 0;
        return callAndWait(call).has_value();
    }

private:
    std::optional<QDBusMessage> callAndWait(const QDBusMessage &call)
    {
        // The D-Bus timeout of 30 s runs out before the 40 s deadline, so a silent item ends as an
        // error reply. Polling with qWait keeps this thread's event loop running, so an item in
        // this process can answer.
        QDBusPendingCall pending = m_bus.asyncCall(call, 30000);
        QDeadlineTimer deadline(40000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QTest::qWait(10);
        // A call still pending at the deadline, or one that failed, gives no reply.
        if (!pending.isFinished() || pending.isError())
            return std::nullopt;
        return pending.reply();
    }

    QString m_service;
    QDBusConnection m_bus;
};

} // namespace kestrine::test
