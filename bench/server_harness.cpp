// A bare Kestrine server for benchmarks: the real server notifier and routes with a fresh
// identity and throwaway preferences, no user interface. Prints "listening <port> <fingerprint>".

#include "network/server/ServerNotifier.h"

#include "core/state/CoreProviders.h"
#include "core/identity/Identity.h"
#include "core/identity/SecurityProvider.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace kestrine;

// Runs the real server on the port given as the first argument, or kDefaultPort, and prints the
// line a benchmark script reads, then serves until killed.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::int64_t port = argc > 1 ? QByteArray(argv[1]).toLongLong() : kDefaultPort;

    // Deleted when main returns, together with the throwaway preferences file.
    QTemporaryDir dir;
    Container container;
    container.overrideWith(persistenceProvider,
                           std::make_shared<PersistenceService>(
                               PreferencesStore::open(dir.filePath(QStringLiteral("preferences.json")))));
    container.overrideWith(deviceRawInfoProvider,
                           std::make_shared<DeviceInfo>(DeviceInfo{kBuildDeviceType, kBuildDeviceModel, 1}));
    // A newly generated identity on each run, so the printed fingerprint differs every time.
    container.overrideWith(securityProvider, std::make_shared<SecurityNotifier>(container, generateIdentity()));

    const auto state = container.read(serverProvider).startServer(QStringLiteral("Bench"), port);
    std::printf("listening %lld %s\n", static_cast<long long>(state->port),
                qPrintable(container.read(securityProvider).state().certificateHash));
    // Flushed at once: when stdout is a pipe it is fully buffered, and the event loop would hold
    // the line back.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
