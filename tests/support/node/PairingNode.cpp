// A headless copy of the program for pairing tests: preferences in a folder of its own, a fresh
// identity, the server running and a scripted user interface (PairingCommands). Run it inside a
// test namespace only (tests/support/lan.sh or in-netns.sh).
//
// Usage: kestrine_pairing_node <home folder> [alias=<name>]
// Reads one command per line on stdin and answers each with one JSON line on stdout
// ({"cmd": <command>, ...}); the first line is {"cmd":"ready", "fingerprint", "port"} once the
// server runs. Commands: log | quit | those of PairingCommands.

#include "support/node/PairingCommands.h"

#include "network/ServerNotifier.h"

#include "core/CoreProviders.h"
#include "core/Identity.h"
#include "core/Logging.h"
#include "core/PreferencesStore.h"
#include "core/SecurityProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <iostream>
#include <string>
#include <unistd.h>

using namespace kestrine;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        qFatal("usage: kestrine_pairing_node <home folder> [alias=<name>]");
    QDir().mkpath(args[0]);
    // Log lines go to stderr (stdout carries the answers only); the network log is kept for "log".
    QStringList networkLog;
    logging::setListener([&networkLog](const LogRecord &r) {
        std::cerr << formatLogRecord(r).toStdString() << std::endl;
        if (r.loggerName == QLatin1String("Network"))
            networkLog << r.message;
    });

    Container container;
    container.overrideWith(persistenceProvider, std::make_shared<PersistenceService>(PreferencesStore::open(
                                                    QDir(args[0]).filePath(QStringLiteral("preferences.json")))));
    container.overrideWith(deviceRawInfoProvider,
                           std::make_shared<DeviceInfo>(DeviceInfo{DeviceType::linux, QStringLiteral("Linux"), 1}));
    container.overrideWith(securityProvider, std::make_shared<SecurityNotifier>(container, generateIdentity()));
    for (const QString &arg : args.mid(1)) {
        if (arg.startsWith(QLatin1String("alias=")))
            container.read(settingsProvider).setDeviceName(arg.section('=', 1));
        else
            qFatal("unknown setting %s", qPrintable(arg));
    }

    const auto reply = [](const nlohmann::ordered_json &answer) { std::cout << answer.dump() << std::endl; };
    PairingCommands pairing(container);
    container.read(serverProvider).startServerFromSettings();
    reply({{"cmd", "ready"},
           {"fingerprint", container.read(securityProvider).state().certificateHash.toStdString()},
           {"port", container.read(serverProvider).state()->port}});

    const auto run = [&](const QString &line) {
        const QString cmd = line.section(' ', 0, 0);
        const QString arg = line.section(' ', 1);
        if (cmd == QLatin1String("log")) {
            auto lines = nlohmann::ordered_json::array();
            for (const QString &text : networkLog)
                lines.push_back(text.toStdString());
            reply({{"cmd", "log"}, {"lines", lines}});
        } else if (cmd == QLatin1String("quit")) {
            reply({{"cmd", "quit"}});
            QCoreApplication::exit(0);
        } else if (!pairing.run(cmd, arg, reply)) {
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
    return app.exec();
}
