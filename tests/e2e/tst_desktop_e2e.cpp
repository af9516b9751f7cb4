// The real program on a private Xvfb and session bus, inside a network namespace with loopback
// only: closing with and without a tray, the tray's menu, sleep and wake against a fake logind,
// SIGTERM. A multicast listener in the namespace sees the exit announcements.
#include "support/DBusMenuProbe.h"
#include "support/FakeLogind.h"
#include "support/FakeStatusNotifierWatcher.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <csignal>
#include <cstring>

using kestrine::test::DBusMenuProbe;
using kestrine::test::FakeLogindManager;
using kestrine::test::FakeStatusNotifierWatcher;
using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kLong = 120000;

// The program with a home of its own; its output is kept for the test to search.
class Kestrine {
public:
    explicit Kestrine(const nlohmann::json &preferences = nlohmann::json::object(),
                      const QString &systemBus = QString(), const QByteArray &autostartEntry = QByteArray())
    {
        for (const char *sub : {"data/kestrine", "config/autostart", "cache", "runtime"})
            QDir().mkpath(m_home.filePath(QLatin1String(sub)));
        if (!autostartEntry.isEmpty()) {
            QFile entry(autostartPath());
            entry.open(QIODevice::WriteOnly);
            entry.write(autostartEntry);
        }
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!preferences.empty()) {
            QFile prefs(m_home.filePath(QStringLiteral("data/kestrine/preferences.json")));
            prefs.open(QIODevice::WriteOnly);
            prefs.write(QByteArray::fromStdString(preferences.dump()));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (systemBus.isEmpty())
            env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        else
            env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
        // Libraries the leak check needs loaded until the program's very end (tests/CMakeLists.txt).
        if (const QString preload = env.value(QStringLiteral("KESTRINE_PROGRAM_PRELOAD")); !preload.isEmpty())
            env.insert(QStringLiteral("LD_PRELOAD"), preload);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyRead, [this] { m_log += m_process.readAll(); });
        m_process.start(QStringLiteral(KESTRINE_BINARY), {QStringLiteral("-v")});
    }

    // Seen on a loaded machine, as in the display harness: the first connection to the X server
    // fails and Qt gives up at once. That is the display, not the program: it is started again
    // (twice at most); anything else is the program's own failure.
    bool startedAgainAfterNoDisplay()
    {
        m_log += m_process.readAll();
        if (m_restarts == 2 || m_process.state() != QProcess::NotRunning
            || !log().contains(QLatin1String("could not connect to display")))
            return false;
        ++m_restarts;
        qWarning("the program could not reach its display; starting it again");
        m_log.clear();
        m_process.start(QStringLiteral(KESTRINE_BINARY), {QStringLiteral("-v")});
        return true;
    }
    ~Kestrine()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool waitForLog(const QString &text, int timeout = kLong)
    {
        QDeadlineTimer deadline(timeout);
        do {
            while (!log().contains(text) && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
                QTest::qWait(20);
        } while (!log().contains(text) && startedAgainAfterNoDisplay());
        return log().contains(text);
    }
    // The server has started and the window is up: from here on quitting announces the exit.
    bool waitUntilRunning() { return waitForLog(QStringLiteral("Server started.")); }
    std::optional<int> waitForExit(int timeout = kLong)
    {
        QDeadlineTimer deadline(timeout);
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return m_process.exitCode();
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    QString log() const { return QString::fromUtf8(m_log); }
    QString autostartPath() const { return m_home.filePath(QStringLiteral("config/autostart/kestrine.desktop")); }
    nlohmann::json preferences() const
    {
        QFile prefs(m_home.filePath(QStringLiteral("data/kestrine/preferences.json")));
        prefs.open(QIODevice::ReadOnly);
        return nlohmann::json::parse(prefs.readAll().toStdString(), nullptr, false);
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_log;
    int m_restarts = 0;
};

// Everything the namespace's multicast group carries on the program's port.
class MulticastListener {
public:
    MulticastListener()
    {
        m_socket.bind(QHostAddress::AnyIPv4, 49283, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        m_socket.joinMulticastGroup(QHostAddress(QStringLiteral("224.0.0.192")), QNetworkInterface::interfaceFromName(QStringLiteral("lo")));
    }
    bool exitSeen()
    {
        while (m_socket.hasPendingDatagrams())
            m_seen << m_socket.receiveDatagram().data();
        return std::any_of(m_seen.begin(), m_seen.end(), [](const QByteArray &d) { return d.endsWith("|exit"); });
    }
    bool waitForExit(int timeout = kLong)
    {
        QDeadlineTimer deadline(timeout);
        while (!exitSeen() && !deadline.hasExpired())
            QTest::qWait(20);
        return exitSeen();
    }

private:
    QUdpSocket m_socket;
    QList<QByteArray> m_seen;
};

// The X side: the program's top-level window (WM_CLASS "kestrine") and the window manager's close.
class X11 {
public:
    X11() : m_connection(xcb_connect(nullptr, &m_screen)) {}
    ~X11() { xcb_disconnect(m_connection); }

    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    // Whether a window manager would manage the window: popups (the tray's menu) and tooltips
    // bypass it, and Qt gives them the program's class and name too.
    bool isManaged(xcb_window_t window)
    {
        auto *attributes = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool managed = attributes && !attributes->override_redirect;
        free(attributes);
        return managed;
    }

    // The mapped or unmapped top-level window of the program, 0 when there is none.
    xcb_window_t mainWindow()
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        auto *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screen->root), nullptr);
        xcb_window_t found = 0;
        if (!tree)
            return 0;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            auto *cls = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
            auto *name = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, children[i], atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 64),
                nullptr);
            if (cls && name) {
                const QByteArray wmClass(static_cast<const char *>(xcb_get_property_value(cls)), xcb_get_property_value_length(cls));
                const QByteArray title(static_cast<const char *>(xcb_get_property_value(name)), xcb_get_property_value_length(name));
                // The main window, not the tray's menu or Qt's helper windows.
                if (wmClass.startsWith(QByteArray("kestrine\0kestrine", 17)) && title == "Kestrine" && isManaged(children[i]))
                    found = children[i];
            }
            free(cls);
            free(name);
        }
        free(tree);
        return found;
    }

    bool isMapped(xcb_window_t window)
    {
        auto *attributes = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        return mapped;
    }

    // What a window manager sends when the user closes the window.
    void requestClose(xcb_window_t window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

private:
    int m_screen = 0;
    xcb_connection_t *m_connection;
};

xcb_window_t waitForMappedWindow(X11 &x11, int timeout = kLong)
{
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        const xcb_window_t window = x11.mainWindow();
        if (window && x11.isMapped(window))
            return window;
        QTest::qWait(50);
    }
    return 0;
}
} // namespace

class TestDesktopE2e : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs Xvfb");
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
    }

    // No tray at all (bare Xvfb): the warning, and closing ends the program with 0 after the
    // exit announcement. The saved position lay on no display, so the window opened centred at
    // the default size, and closing saved that geometry.
    void withoutTrayClosingQuits()
    {
        MulticastListener listener;
        Kestrine kestrine({{"window_pos_x", 5000.0}, {"window_pos_y", 100.0}, {"window_width", 700.0}, {"window_height", 600.0}});
        QVERIFY(kestrine.waitUntilRunning());
        QVERIFY(kestrine.log().contains(QStringLiteral("[WARNING] [TrayHelper] Failed to init tray")));
        X11 x11;
        const xcb_window_t window = waitForMappedWindow(x11);
        QVERIFY(window);
        x11.requestClose(window);
        QCOMPARE(kestrine.waitForExit(), std::optional<int>(0));
        QVERIFY2(listener.waitForExit(5000), "no exit announcement");
        const nlohmann::json prefs = kestrine.preferences();
        // 1920×1080 without a window manager: (1920 − 920) / 2, (1080 − 708) / 2.
        QCOMPARE(prefs.value("window_width", 0.0), 920.0);
        QCOMPARE(prefs.value("window_height", 0.0), 708.0);
        QCOMPARE(prefs.value("window_pos_x", 0.0), 500.0);
        QCOMPARE(prefs.value("window_pos_y", 0.0), 186.0);
    }

    // With a tray: closing hides the window and the program keeps running; the tray brings the
    // window back at its place; the menu's "Quit" announces the exit and ends with 0.
    void withTrayClosingHides()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.isRegistered());
        MulticastListener listener;
        Kestrine kestrine({{"window_pos_x", 300.0}, {"window_pos_y", 200.0}, {"window_width", 800.0}, {"window_height", 600.0}});
        QVERIFY(kestrine.waitUntilRunning());
        QVERIFY(!kestrine.log().contains(QStringLiteral("Failed to init tray")));
        QTRY_COMPARE_WITH_TIMEOUT(watcher.items().size(), 1, kLong);
        DBusMenuProbe probe(watcher.items().constFirst());
        QCOMPARE(probe.labels(), std::optional<QStringList>({u"Show Kestrine"_s, u"Quit"_s}));

        X11 x11;
        const xcb_window_t window = waitForMappedWindow(x11);
        QVERIFY(window);
        x11.requestClose(window);
        QTRY_VERIFY_WITH_TIMEOUT(!x11.isMapped(window), kLong);
        QTest::qWait(1000);
        QVERIFY(kestrine.isRunning());
        QVERIFY(!listener.exitSeen());
        const nlohmann::json prefs = kestrine.preferences();
        QCOMPARE(prefs.value("window_pos_x", 0.0), 300.0);
        QCOMPARE(prefs.value("window_pos_y", 0.0), 200.0);
        QCOMPARE(prefs.value("window_width", 0.0), 800.0);
        QCOMPARE(prefs.value("window_height", 0.0), 600.0);

        QVERIFY(probe.activate());
        QCOMPARE(waitForMappedWindow(x11), window);

        QVERIFY(probe.click(QStringLiteral("Quit")));
        QCOMPARE(kestrine.waitForExit(), std::optional<int>(0));
        QVERIFY2(listener.waitForExit(5000), "no exit announcement");
    }

    // A few seconds after start-up the user's autostart folder holds an entry that starts this
    // very binary hidden, or none while the setting is off (an entry another copy left is removed).
    void autostartFollowsTheSetting_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on (the default)") << true;
        QTest::newRow("off, an old entry present") << false;
    }
    void autostartFollowsTheSetting()
    {
        QFETCH(bool, enabled);
        const nlohmann::json prefs = enabled ? nlohmann::json::object() : nlohmann::json{{"autostart", false}};
        Kestrine kestrine(prefs, QString(), "[Desktop Entry]\nType=Application\nName=Kestrine\nExec=\"/elsewhere/kestrine\" /startup\n");
        QVERIFY2(kestrine.waitForLog(enabled ? u"Autostart entry written: "_s : u"Autostart entry removed: "_s),
                 qPrintable(kestrine.log()));
        QFile entry(kestrine.autostartPath());
        if (enabled) {
            QVERIFY(entry.open(QIODevice::ReadOnly));
            const QByteArray text = entry.readAll();
            QVERIFY2(text.contains("\nExec=\"" + QByteArray(KESTRINE_BINARY) + "\" /startup\n"), text.constData());
        } else {
            QVERIFY(!entry.exists());
        }
        ::kill(static_cast<pid_t>(kestrine.pid()), SIGTERM);
        QVERIFY2(kestrine.waitForExit() == 0, qPrintable(kestrine.log().right(1500)));
    }

    // Sleep: the exit announcement is out before the program lets logind go on; wake-up re-checks
    // the nearby devices and takes the lock again.
    void sleepAndWake()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"));
        FakeLogindManager logind(bus);
        QVERIFY(logind.isRegistered());
        MulticastListener listener;
        Kestrine kestrine({}, qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY2(kestrine.waitUntilRunning(), qPrintable(kestrine.log()));
        QTRY_COMPARE_WITH_TIMEOUT(logind.heldLocks(), 1, kLong);
        QCOMPARE(logind.inhibitCalls, QStringList{u"sleep|Kestrine|delay"_s});
        QVERIFY(!listener.exitSeen());

        bool announcedBeforeRelease = false;
        QObject::connect(&logind, &FakeLogindManager::lockReleased, &logind,
                         [&] { announcedBeforeRelease = listener.exitSeen(); });
        logind.sendPrepareForSleep(true);
        QTRY_COMPARE_WITH_TIMEOUT(logind.heldLocks(), 0, kLong);
        QVERIFY2(announcedBeforeRelease, "the lock was released before the exit announcement arrived");
        // In the program's own order: the datagram is written before the lock goes.
        const qsizetype announced = kestrine.log().indexOf(QStringLiteral("[UDP] Sending exit announcement to 224.0.0.192"));
        const qsizetype released = kestrine.log().indexOf(QStringLiteral("[INFO] [TrayHelper] Sleep lock released"));
        QVERIFY(announced >= 0);
        QVERIFY(released > announced);

        logind.sendPrepareForSleep(false);
        QVERIFY(kestrine.waitForLog(QStringLiteral("[INFO] [TrayHelper] Woke up: re-checking nearby devices")));
        QTRY_COMPARE_WITH_TIMEOUT(logind.heldLocks(), 1, kLong);
        QCOMPARE(logind.inhibitCalls.size(), 2);
        QVERIFY(kestrine.isRunning());

        // Termination announces again and ends with 0, whatever close-to-tray says.
        ::kill(static_cast<pid_t>(kestrine.pid()), SIGTERM);
        QCOMPARE(kestrine.waitForExit(), std::optional<int>(0));
        QCOMPARE(kestrine.log().count(QStringLiteral("[UDP] Sending exit announcement to 224.0.0.192")), 2);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }
};

QTEST_GUILESS_MAIN(TestDesktopE2e)
#include "tst_desktop_e2e.moc"
