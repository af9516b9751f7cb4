// A headless copy of the program for multi-copy tests: a container over preferences in a folder
// of its own, a fresh identity, the server and discovery running. Run it inside a test namespace
// only (tests/support/lan.sh or in-netns.sh).
//
// Usage: kestrine_test_node <home folder> [setting=value ...]
//   settings: alias, port, multicastPort, multicastGroup, multicastScan (0/1), fullNetScan (0/1),
//   scanIpRange, shortClientTimeout (ms)
// Reads one command per line on stdin and answers each with one JSON line on stdout
// ({"cmd": <command>, ...}); the first line is {"cmd":"ready", "fingerprint", "port"} once the
// server runs and the multicast listener listens. Commands are in TestNodeCommands.cpp.

#include "support/node/TestNodeCommands.h"

#include "network/DiscoveryProbes.h"
#include "network/MulticastService.h"
#include "network/NetworkReactions.h"
#include "network/NetworkStateNotifier.h"
#include "network/ServerNotifier.h"

#include "core/CoreProviders.h"
#include "core/Identity.h"
#include "core/Logging.h"
#include "core/PreferencesStore.h"
#include "core/SecurityProvider.h"
#include "core/Timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>

#include <iostream>
#include <string>
#include <unistd.h>

using namespace kestrine;

namespace {

void applySetting(Container &c, Timings &timings, const QString &key, const QString &value)
{
    auto &settings = c.read(settingsProvider);
    if (key == "alias")
        settings.setDeviceName(value);
    else if (key == "port")
        settings.setPort(value.toLongLong());
    else if (key == "multicastPort")
        settings.setMulticastPort(value.toLongLong());
    else if (key == "multicastGroup")
        settings.setMulticastGroup(value);
    else if (key == "multicastScan")
        settings.setMulticastScan(value == "1");
    else if (key == "fullNetScan")
        settings.setFullNetScan(value == "1");
    else if (key == "scanIpRange")
        settings.setScanIpRange(value);
    else if (key == "shortClientTimeout")
        timings.shortClientTimeout = std::chrono::milliseconds(value.toLongLong());
    else
        qFatal("unknown setting %s", qPrintable(key));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        qFatal("usage: kestrine_test_node <home folder> [setting=value ...]");
    QDir().mkpath(args[0]);
    logging::setRootLevel(LogLevel::Fine);
    // Log lines go to stderr: stdout carries the answers only.
    logging::setListener([](const LogRecord &r) { std::cerr << formatLogRecord(r).toStdString() << std::endl; });

    Container container;
    container.overrideWith(persistenceProvider, std::make_shared<PersistenceService>(PreferencesStore::open(
                                                    QDir(args[0]).filePath(QStringLiteral("preferences.json")))));
    container.overrideWith(deviceRawInfoProvider,
                           std::make_shared<DeviceInfo>(DeviceInfo{DeviceType::linux, QStringLiteral("Linux"), 1}));
    container.overrideWith(securityProvider, std::make_shared<SecurityNotifier>(container, generateIdentity()));
    auto timings = std::make_shared<Timings>();
    container.overrideWith(timingsProvider, timings);
    for (const QString &arg : args.mid(1))
        applySetting(container, *timings, arg.section('=', 0, 0), arg.section('=', 1));

    TestNodeCommands commands(container);
    commands.countProbes();
    container.read(serverProvider).startServerFromSettings();
    container.read(networkReactionsProvider);
    container.read(networkStateProvider);

    // Ready once the addresses were read and, with multicast on, the listener they started listens.
    QTimer readyPoll;
    QObject::connect(&readyPoll, &QTimer::timeout, [&] {
        if (!container.read(networkStateProvider).state().initialized ||
            (container.read(settingsProvider).state().multicastScan && !container.read(multicastProvider).isListening()))
            return;
        readyPoll.stop();
        commands.reply({{"cmd", "ready"},
                        {"fingerprint", container.read(securityProvider).state().certificateHash.toStdString()},
                        {"port", container.read(serverProvider).state()->port}});
    });
    readyPoll.start(10);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, std::size_t(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const QString line = QString::fromStdString(pending.substr(0, end)).trimmed();
            pending.erase(0, end + 1);
            if (!line.isEmpty())
                commands.run(line);
        }
    });
    return app.exec();
}
