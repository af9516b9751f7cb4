// A headless copy of the program for tests and benchmarks with several copies: a container over
// preferences in a folder of its own, a fresh identity, the server running and a scripted user
// interface. Run it inside a test namespace only (tests/support/lan.sh or in-netns.sh).
//
// Usage: kestrine_node <home folder> [setting=value ...]
//   at start only: discovery=1 (watch the network and listen for announcements), capture=real
//   (grab the X display of DISPLAY; otherwise every grab fails), gallery=<dir> (default
//   <home>/gallery)
//   at start or later with "set <setting>=<value>": alias, port, multicastPort, multicastGroup,
//   multicastScan (0/1), fullNetScan (0/1), scanIpRange, shortClientTimeout (ms), captureMode
//   (0 screen, 1 window), includeCursor (0/1), saveRemoteCaptures (0/1)
// Reads one command per line on stdin and answers each with one JSON line on stdout
// ({"cmd": <command>, ...}); the first line is {"cmd":"ready", "fingerprint", "port"} once the
// server runs (and, with discovery, the addresses were read and the multicast listener listens).
// Commands: log | set | quit, and those of DiscoveryCommands, PairingCommands and
// TransferCommands.

#include "support/node/DiscoveryCommands.h"
#include "support/node/PairingCommands.h"
#include "support/node/TransferCommands.h"
#include "support/TestContainer.h"

#include "network/discovery/MulticastService.h"
#include "network/NetworkLog.h"
#include "network/discovery/NetworkReactions.h"
#include "network/discovery/NetworkStateNotifier.h"
#include "network/capture/ScreenCaptureCall.h"
#include "network/server/ServerNotifier.h"
#include "platform/system/AllocatorTuning.h"
#include "platform/capture/LinuxCaptureChannel.h"
#include "app/PlatformCapture.h"

#include "core/state/CoreProviders.h"
#include "core/identity/Identity.h"
#include "core/startup/Logging.h"
#include "core/prefs/PreferencesStore.h"
#include "core/identity/SecurityProvider.h"
#include "core/state/Timings.h"

#include <QDir>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

using namespace kestrine;

namespace {

struct StartOptions {
    QString home;
    QString gallery;
    bool discovery = false;
    bool realCapture = false;
    QStringList settings; // the rest, applied through applySetting
};

StartOptions parseArguments(int argc, char *argv[])
{
    if (argc < 2) {
        std::cerr << "usage: kestrine_node <home folder> [setting=value ...]" << std::endl;
        std::exit(2);
    }
    StartOptions options;
    options.home = QString::fromLocal8Bit(argv[1]);
    options.gallery = QDir(options.home).filePath(QStringLiteral("gallery"));
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString key = arg.section(QLatin1Char('='), 0, 0), value = arg.section(QLatin1Char('='), 1);
        if (key == QLatin1String("discovery"))
            options.discovery = value == QLatin1String("1");
        else if (key == QLatin1String("capture"))
            options.realCapture = value == QLatin1String("real");
        else if (key == QLatin1String("gallery"))
            options.gallery = value;
        else
            options.settings << arg;
    }
    return options;
}

// False for an unknown setting.
bool applySetting(Container &c, Timings &timings, const QString &key, const QString &value)
{
    auto &settings = c.read(settingsProvider);
    const bool on = value == QLatin1String("1");
    if (key == QLatin1String("alias"))
        settings.setDeviceName(value);
    else if (key == QLatin1String("port"))
        settings.setPort(value.toLongLong());
    else if (key == QLatin1String("multicastPort"))
        settings.setMulticastPort(value.toLongLong());
    else if (key == QLatin1String("multicastGroup"))
        settings.setMulticastGroup(value);
    else if (key == QLatin1String("multicastScan"))
        settings.setMulticastScan(on);
    else if (key == QLatin1String("fullNetScan"))
        settings.setFullNetScan(on);
    else if (key == QLatin1String("scanIpRange"))
        settings.setScanIpRange(value);
    else if (key == QLatin1String("shortClientTimeout"))
        timings.shortClientTimeout = std::chrono::milliseconds(value.toLongLong());
    else if (key == QLatin1String("captureMode"))
        settings.setCaptureMode(value.toLongLong());
    else if (key == QLatin1String("includeCursor"))
        settings.setIncludeCursor(on);
    else if (key == QLatin1String("saveRemoteCaptures"))
        settings.setSaveRemoteCaptures(on);
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    keepTransferBuffersOnHeap();
    const StartOptions options = parseArguments(argc, argv);
    // Grabbing the screen needs a GUI application on the X display; everything else runs without.
    std::unique_ptr<QCoreApplication> app = options.realCapture ? std::make_unique<QGuiApplication>(argc, argv)
                                                                : std::make_unique<QCoreApplication>(argc, argv);
    QDir().mkpath(options.home);
    QDir().mkpath(options.gallery);
    logging::setRootLevel(LogLevel::Fine);
    // Log lines go to stderr: stdout carries the answers only.
    logging::setListener([](const LogRecord &r) { std::cerr << formatLogRecord(r).toStdString() << std::endl; });
    const auto reply = [](const nlohmann::ordered_json &answer) { std::cout << answer.dump() << std::endl; };

    Container container;
    auto timings = std::make_shared<Timings>();
    test::DeviceSetup setup;
    setup.galleryPath = options.gallery;
    setup.identity = generateIdentity();
    setup.timings = timings;
    test::setUpContainer(container, QDir(options.home).filePath(QStringLiteral("preferences.json")), setup);
    if (options.realCapture) {
        auto noMacChannel = std::make_shared<UnavailableChannel>(QStringLiteral("macOS capture"));
        container.overrideWith(screenCaptureProvider,
                               makeScreenCaptureCall(std::make_shared<LinuxCaptureChannel>(), noMacChannel));
    }
    for (const QString &setting : options.settings) {
        if (!applySetting(container, *timings, setting.section(QLatin1Char('='), 0, 0),
                          setting.section(QLatin1Char('='), 1))) {
            std::cerr << "unknown setting " << setting.toStdString() << std::endl;
            return 2;
        }
    }

    DiscoveryCommands discovery(container);
    discovery.countProbes();
    PairingCommands pairing(container);
    TransferCommands transfers(container, pairing.hooks());
    container.read(serverProvider).startServerFromSettings();
    if (options.discovery) {
        container.read(networkReactionsProvider);
        container.read(networkStateProvider);
    }

    QTimer readyPoll;
    const auto discoveryReady = [&] {
        const bool listening = !container.read(settingsProvider).state().multicastScan ||
                               container.read(multicastProvider).isListening();
        return container.read(networkStateProvider).state().initialized && listening;
    };
    QObject::connect(&readyPoll, &QTimer::timeout, [&] {
        if (options.discovery && !discoveryReady())
            return;
        readyPoll.stop();
        reply({{"cmd", "ready"},
               {"fingerprint", container.read(securityProvider).state().certificateHash.toStdString()},
               {"port", container.read(serverProvider).state()->port}});
    });
    readyPoll.start(10);

    const auto run = [&](const QString &line) {
        const QString cmd = line.section(QLatin1Char(' '), 0, 0);
        const QString arg = line.section(QLatin1Char(' '), 1);
        if (cmd == QLatin1String("log")) {
            auto lines = nlohmann::ordered_json::array();
            for (const LogEntry &entry : container.read(networkLogProvider).state())
                lines.push_back(entry.log.toStdString());
            reply({{"cmd", "log"}, {"lines", lines}});
        } else if (cmd == QLatin1String("set")) {
            if (applySetting(container, *timings, arg.section(QLatin1Char('='), 0, 0),
                             arg.section(QLatin1Char('='), 1)))
                reply({{"cmd", "set"}, {"setting", arg.toStdString()}});
            else
                reply({{"cmd", "set"}, {"error", "unknown setting"}});
        } else if (cmd == QLatin1String("quit")) {
            reply({{"cmd", "quit"}});
            QCoreApplication::exit(0);
        } else if (!discovery.run(cmd, arg, reply) && !pairing.run(cmd, arg, reply) &&
                   !transfers.run(cmd, arg, reply)) {
            reply({{"cmd", cmd.toStdString()}, {"error", "unknown command"}});
        }
    };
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
                run(line);
        }
    });
    return app->exec();
}
