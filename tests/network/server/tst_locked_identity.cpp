// A private key whose key store does not answer: the identity is kept without its key, the server
// and the peer clients refuse to start, and the home page's restart asks the store again and then
// serves the same identity.

#include "network/client/PeerHttpClients.h"
#include "network/server/ServerNotifier.h"

#include "core/identity/Identity.h"
#include "core/identity/KeyProtector.h"
#include "core/identity/SecurityProvider.h"
#include "core/prefs/PersistenceService.h"
#include "core/state/CoreProviders.h"
#include "core/state/Timings.h"
#include "platform/keys/KeyProtector.h"

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/TestIdentity.h"
#include "support/ScriptedKeyStores.h"
#include "support/ServerFixture.h"
#include "support/TestHttpClient.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// The home page's restart, run to its end: the server state, or the text it was refused with.
struct RestartOutcome {
    std::optional<ServerState> state;
    QString refusal;
};
RestartOutcome restartRetrying(ServerNotifier &server)
{
    return await([](ServerNotifier &s) -> QCoro::Task<RestartOutcome> {
        RestartOutcome outcome;
        try {
            outcome.state = co_await s.restartServerRetryingKeyStore();
        } catch (const IdentityLockedError &e) {
            outcome.refusal = QString::fromUtf8(e.what());
        }
        co_return outcome;
    }(server));
}

QString servedFingerprint(quint16 port)
{
    TestHttpClient client;
    if (!client.connectTo(port))
        return {};
    return QString::fromLatin1(client.socket.peerCertificate().digest(QCryptographicHash::Sha1).toHex());
}

} // namespace

class TestLockedIdentity : public QObject {
    Q_OBJECT
private slots:
    void serverWaitsForTheKeyStoreAndKeepsTheIdentity()
    {
        const StoredSecurityContext identity = ownIdentity();
        auto keyring = keyringProtector();
        auto file = fileProtector();
        QTemporaryDir dir;
        auto persistence = preferencesProtectedBy(dir, *keyring, identity);
        persistence->set(settings::port, 0);

        Container container;
        container.overrideWith(persistenceProvider, persistence);
        container.overrideWith(deviceRawInfoProvider, std::make_shared<DeviceInfo>(testDeviceInfo()));
        container.overrideWith(timingsProvider, std::make_shared<Timings>());
        container.overrideWith(keyProtectorsProvider, std::make_shared<KeyProtectors>(keyringAway(file)));
        auto stores = std::make_shared<ScriptedKeyStores>();
        stores->answer = keyringAway(file);
        container.overrideWith(keyProtectorSourceProvider, std::shared_ptr<KeyProtectorSource>(stores));

        // Locked: the public half of the identity, no private key.
        SecurityNotifier &security = container.read(securityProvider);
        QVERIFY(security.keyLock());
        QCOMPARE(*security.keyLock(), (KeyLock{kKeyringName, kKeyringAwayReason}));
        QCOMPARE(security.state().certificateHash, identity.certificateHash);
        QCOMPARE(security.state().certificate, identity.certificate);
        QVERIFY(security.state().privateKey.isEmpty());

        // The server does not start and says why; no peer client is built without the key.
        ServerNotifier &server = container.read(serverProvider);
        QString failure;
        try {
            server.startServerFromSettings();
        } catch (const IdentityLockedError &e) {
            failure = QString::fromUtf8(e.what());
        }
        QCOMPARE(failure, security.keyLock()->message());
        QVERIFY2(failure.contains(kKeyringName) && failure.contains(kKeyringAwayReason), qPrintable(failure));
        QVERIFY(holdsNoPrivateKey(failure, identity.privateKey));
        QVERIFY(!server.state());
        QVERIFY_THROWS_EXCEPTION(IdentityLockedError, container.read(httpClientsProvider));

        // Restart while the store is still away: asked again, still stopped.
        QSignalSpy changed(&security, &Notifier::changed);
        {
            LogRecorder logs(LogLevel::All);
            const RestartOutcome refused = restartRetrying(server);
            QVERIFY(!refused.state);
            QCOMPARE(refused.refusal, security.keyLock()->message());
            QCOMPARE(stores->asked, 1);
            QVERIFY(!server.state());
            QVERIFY(security.keyLock());
            QCOMPARE(changed.count(), 0);
            QVERIFY(logs.text().contains(QStringLiteral("[Init] The Secret Service is still not available (%1)").arg(kKeyringAwayReason)));
        }

        // The store is back: the restart serves the same identity, and the clients can be built.
        stores->answer = keyringBack(keyring, file);
        const RestartOutcome restarted = restartRetrying(server);
        QVERIFY2(restarted.state, qPrintable(restarted.refusal));
        QCOMPARE(stores->asked, 2);
        QVERIFY(!security.keyLock());
        QCOMPARE(security.state(), identity);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(servedFingerprint(static_cast<quint16>(server.state()->port)), identity.certificateHash);
        QVERIFY(container.read(httpClientsProvider).shortClient);

        // Once usable, a restart asks nothing more.
        QVERIFY(restartRetrying(server).state);
        QCOMPARE(stores->asked, 2);
    }

    // The store answers, but the key it should open is not its own (the keyring was reset): the
    // running program keeps its identity locked rather than change it mid-run.
    void storeThatCannotOpenTheKeyKeepsItLocked()
    {
        const StoredSecurityContext identity = ownIdentity();
        auto keyring = keyringProtector();
        auto resetKeyring = keyringProtector();
        auto file = fileProtector();
        QTemporaryDir dir;
        auto persistence = preferencesProtectedBy(dir, *keyring, identity);
        Container container;
        container.overrideWith(persistenceProvider, persistence);
        container.overrideWith(keyProtectorsProvider, std::make_shared<KeyProtectors>(keyringAway(file)));
        auto stores = std::make_shared<ScriptedKeyStores>();
        stores->answer = keyringBack(resetKeyring, file);
        container.overrideWith(keyProtectorSourceProvider, std::shared_ptr<KeyProtectorSource>(stores));

        SecurityNotifier &security = container.read(securityProvider);
        LogRecorder logs(LogLevel::All);
        QCOMPARE(await(security.retryKeyStore()), false);
        QVERIFY(security.keyLock());
        QVERIFY(security.keyLock()->reason.contains(QLatin1String("cannot be unprotected")));
        QCOMPARE(security.state().certificateHash, identity.certificateHash);
        QCOMPARE(logs.count(LogLevel::Warning), 1);
        QVERIFY(holdsNoPrivateKey(logs.text(), identity.privateKey));
    }
};

QTEST_GUILESS_MAIN(TestLockedIdentity)
#include "tst_locked_identity.moc"
