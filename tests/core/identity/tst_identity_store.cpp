// The identity in the preferences, made and checked by initPersistence
// through PersistenceHooks::ensureIdentity, with the wrapping-key file fallback in a temp folder
// (what CI has) and fixed-key protectors standing for other users.

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/TestIdentity.h"

#include "core/records/Codecs.h"
#include "core/state/CoreProviders.h"
#include "core/identity/Identity.h"
#include "core/prefs/PersistenceService.h"
#include "core/identity/SecurityProvider.h"
#include "core/startup/Startup.h"
#include "platform/keys/FileKeyProtector.h"
#include "platform/keys/KeyProtector.h"

#include "support/LegacyKeyBlob.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// The protectors of a start where `protector` alone answered.
std::shared_ptr<KeyProtectors> only(std::shared_ptr<KeyProtector> protector)
{
    auto protectors = std::make_shared<KeyProtectors>();
    protectors->available.push_back(std::move(protector));
    return protectors;
}

PersistenceHooks hooksWith(std::shared_ptr<KeyProtectors> protectors)
{
    PersistenceHooks hooks;
    hooks.keyProtectors = protectors;
    hooks.ensureIdentity = [protectors](PersistenceService &p) { ensureIdentity(p, *protectors); };
    return hooks;
}
PersistenceHooks hooksWith(std::shared_ptr<KeyProtector> protector) { return hooksWith(only(std::move(protector))); }

// The identity with its key, as the one protector reads it.
StoredSecurityContext readWith(const PersistenceService &persistence, std::shared_ptr<KeyProtector> protector)
{
    const SecurityContextReading reading = readSecurityContext(persistence, *only(std::move(protector)));
    if (reading.lock)
        throw IdentityLockedError(*reading.lock);
    return reading.identity;
}

QString fileText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

const QString kTestStore = QStringLiteral("test-store");

QString preferencesPath(const QTemporaryDir &dir) { return dir.filePath(QStringLiteral("preferences.json")); }

// A store that already holds `identity`, its key protected by `protector`.
std::shared_ptr<PersistenceService> storeWith(const QTemporaryDir &dir, KeyProtector &protector,
                                              const StoredSecurityContext &identity)
{
    auto persistence = initPersistence(dir.path(), {});
    persistence->store().setString(prefkeys::key, protector.protect(identity.privateKey));
    persistence->store().setString(prefkeys::cert, identity.certificate);
    persistence->store().setString(prefkeys::fingerprint, identity.certificateHash);
    return persistence;
}

StoredSecurityContext reopen(const QTemporaryDir &dir, std::shared_ptr<KeyProtector> protector)
{
    auto persistence = initPersistence(dir.path(), hooksWith(protector));
    return readWith(*persistence, protector);
}

// The three values belong together: the key is the certificate's, the fingerprint its hash.
void verifyConsistent(const StoredSecurityContext &id)
{
    QCOMPARE(certificateFingerprint(id.certificate), id.certificateHash);
    const QString modulusKey = runOpenssl({QStringLiteral("rsa"), QStringLiteral("-noout"), QStringLiteral("-modulus")},
                                          encodeRsaPrivateKeyPem(id.privateKey).toLatin1());
    const QString modulusCert = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-modulus")},
                                           encodeCertificatePem(id.certificate).toLatin1());
    QCOMPARE(modulusKey, modulusCert);
}

class FakeServices : public StartupServices {
public:
    FakeServices(QString path, PersistenceHooks hooks) : m_path(std::move(path)), m_hooks(std::move(hooks)) {}
    QString appDataPath() override { return m_path; }
    QCoro::Task<PersistenceHooks> persistenceHooks() override { co_return m_hooks; }
    QCoro::Task<> loadStartupLocales() override { co_return; }
    QCoro::Task<bool> askRunningInstanceToShow(const PersistenceService &) override { co_return false; }
    QCoro::Task<> initTray() override { co_return; }
    void initWindow(PersistenceService &) override {}
    void showWindow() override {}
    void capImageCache(std::int64_t) override {}
    QCoro::Task<DeviceInfo> readPlatformInfo() override { co_return DeviceInfo{}; }
    QCoro::Task<std::optional<DynamicColors>> loadDynamicColors() override { co_return std::nullopt; }

private:
    QString m_path;
    PersistenceHooks m_hooks;
};

} // namespace

class TestIdentityStore : public QObject {
    Q_OBJECT
private slots:
    void freshStartMakesTheIdentity()
    {
        QTemporaryDir dir;
        LogRecorder logs(LogLevel::All);
        auto protector = std::make_shared<FileKeyProtector>(wrappingKeyFilePath(dir.path()));
        auto persistence = initPersistence(dir.path(), hooksWith(protector));
        const auto &store = persistence->store();
        QVERIFY(store.getString(prefkeys::key).value_or(QString()).startsWith(QLatin1String("k2:file:")));
        QVERIFY(store.getString(prefkeys::cert));
        QVERIFY(store.getString(prefkeys::fingerprint));
        QCOMPARE(store.getInt(prefkeys::version), std::optional<std::int64_t>(1));
        QVERIFY(store.getString(settings::galleryPath.key));
        QVERIFY(store.getString(settings::deviceName.key));
        QVERIFY(persistence->isFirstRun());

        const StoredSecurityContext id = readWith(*persistence, protector);
        QCOMPARE(id.certificate, *store.getString(prefkeys::cert));
        QCOMPARE(id.certificateHash, opensslFingerprint(encodeCertificatePem(id.certificate)));
        verifyConsistent(id);
        const QString rfc = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-subject"),
                                        QStringLiteral("-issuer")},
                                       encodeCertificatePem(id.certificate).toLatin1());
        QCOMPARE(rfc, QStringLiteral("subject=CN = Kestrine, O = , OU = , L = , ST = , C = \n"
                                     "issuer=CN = Kestrine, O = , OU = , L = , ST = , C = \n"));

        // Written key, cert, fingerprint in this order; no private key in the clear anywhere.
        const QString file = fileText(preferencesPath(dir));
        QVERIFY(file.indexOf(QLatin1String("\"key\"")) < file.indexOf(QLatin1String("\"cert\"")));
        QVERIFY(file.indexOf(QLatin1String("\"cert\"")) < file.indexOf(QLatin1String("\"fingerprint\"")));
        QVERIFY(holdsNoPrivateKey(file, id.privateKey));
        QVERIFY(holdsNoPrivateKey(logs.text(), id.privateKey));
        QVERIFY(holdsNoPrivateKey(toText(id), id.privateKey));
        // The wrapping key sits apart from the preferences, 0600; one WARNING says what it is worth.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(wrappingKeyFilePath(dir.path())).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);
        QCOMPARE(logs.count(LogLevel::Warning), 1);
        QVERIFY(logs.text().contains(QLatin1String("file-permission protection only")));

        // The next start keeps the identity.
        logs.clear();
        const StoredSecurityContext again =
            reopen(dir, std::make_shared<FileKeyProtector>(wrappingKeyFilePath(dir.path())));
        QCOMPARE(again, id);
        QCOMPARE(fileText(preferencesPath(dir)), file);
    }

    void storeMissingOneGetsAllThreeNew_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("key") << prefkeys::key;
        QTest::newRow("cert") << prefkeys::cert;
        QTest::newRow("fingerprint") << prefkeys::fingerprint;
        QTest::newRow("empty cert") << QStringLiteral("empty:") + prefkeys::cert;
    }
    void storeMissingOneGetsAllThreeNew()
    {
        QFETCH(QString, missing);
        QTemporaryDir dir;
        auto protector = std::make_shared<FileKeyProtector>(wrappingKeyFilePath(dir.path()));
        const StoredSecurityContext old = ownIdentity();
        auto persistence = storeWith(dir, *protector, old);
        const QString oldKeyBlob = *persistence->store().getString(prefkeys::key);
        if (missing.startsWith(QLatin1String("empty:")))
            persistence->store().setString(missing.mid(6), QString());
        else
            persistence->store().remove(missing);

        LogRecorder logs(LogLevel::All);
        const StoredSecurityContext fresh = reopen(dir, protector);
        QVERIFY(fresh.privateKey != old.privateKey);
        QVERIFY(fresh.certificate != old.certificate);
        QVERIFY(fresh.certificateHash != old.certificateHash);
        verifyConsistent(fresh);
        QVERIFY(holdsNoPrivateKey(logs.text(), old.privateKey));
        QVERIFY(holdsNoPrivateKey(logs.text(), fresh.privateKey));
        QVERIFY(!logs.text().contains(oldKeyBlob.mid(3, 40)));
        QVERIFY(holdsNoPrivateKey(fileText(preferencesPath(dir)), fresh.privateKey));
    }

    void keyThatCannotBeUnprotectedGivesANewIdentity_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another user's store") << QStringLiteral("foreign");
        QTest::newRow("tampered blob") << QStringLiteral("tampered");
        QTest::newRow("blob not Base64") << QStringLiteral("garbled");
    }
    void keyThatCannotBeUnprotectedGivesANewIdentity()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        auto otherUser = std::make_shared<FixedKeyProtector>(randomWrappingKey(), kTestStore, QStringLiteral("test key"));
        auto thisUser = std::make_shared<FixedKeyProtector>(randomWrappingKey(), kTestStore, QStringLiteral("test key"));
        const StoredSecurityContext old = ownIdentity();
        auto persistence = storeWith(dir, kind == QLatin1String("foreign") ? *otherUser : *thisUser, old);
        QString blob = *persistence->store().getString(prefkeys::key);
        if (kind == QLatin1String("tampered"))
            blob[40] = blob[40] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        else if (kind == QLatin1String("garbled"))
            blob.insert(20, QStringLiteral("%%"));
        persistence->store().setString(prefkeys::key, blob);

        LogRecorder logs(LogLevel::All);
        const StoredSecurityContext fresh = reopen(dir, thisUser);
        QVERIFY(fresh.certificateHash != old.certificateHash);
        verifyConsistent(fresh);
        QVERIFY(KeyProtector::isProtected(*initPersistence(dir.path(), {})->store().getString(prefkeys::key)));

        QCOMPARE(logs.count(LogLevel::Warning), 1);
        const QString text = logs.text();
        QVERIFY2(text.contains(QLatin1String("cannot be unprotected")), qPrintable(text));
        QVERIFY(holdsNoPrivateKey(text, old.privateKey));
        QVERIFY(holdsNoPrivateKey(text, fresh.privateKey));
        QVERIFY(!text.contains(blob.mid(3, 24)));
        for (const auto &r : logs.records())
            QVERIFY(!r.error || holdsNoPrivateKey(*r.error, old.privateKey));
    }

    void plainBodyIsWrittenBackProtected()
    {
        QTemporaryDir dir;
        const StoredSecurityContext id = ownIdentity();
        {
            auto persistence = initPersistence(dir.path(), {});
            persistence->store().setString(prefkeys::key, id.privateKey); // a legacy plain body
            persistence->store().setString(prefkeys::cert, id.certificate);
            persistence->store().setString(prefkeys::fingerprint, id.certificateHash);
        }
        LogRecorder logs(LogLevel::All);
        auto protector = std::make_shared<FileKeyProtector>(wrappingKeyFilePath(dir.path()));
        QCOMPARE(reopen(dir, protector), id); // accepted as it is: same identity
        const QString file = fileText(preferencesPath(dir));
        QVERIFY(holdsNoPrivateKey(file, id.privateKey));
        const auto stored = initPersistence(dir.path(), {})->store().getString(prefkeys::key);
        QVERIFY(stored->startsWith(QLatin1String("k2:file:")));
        QCOMPARE(protector->unprotect(*stored), id.privateKey);
        QVERIFY(holdsNoPrivateKey(logs.text(), id.privateKey));
    }

    void disagreeingFingerprintIsRecomputed()
    {
        QTemporaryDir dir;
        auto protector = std::make_shared<FixedKeyProtector>(randomWrappingKey(), kTestStore, QStringLiteral("test key"));
        const StoredSecurityContext id = ownIdentity();
        auto persistence = storeWith(dir, *protector, id);
        const QString keyBlob = *persistence->store().getString(prefkeys::key);
        persistence->store().setString(prefkeys::fingerprint, QString(40, QLatin1Char('0')));

        LogRecorder logs(LogLevel::All);
        QCOMPARE(reopen(dir, protector), id);
        auto after = initPersistence(dir.path(), {});
        QCOMPARE(after->store().getString(prefkeys::fingerprint), std::optional<QString>(id.certificateHash));
        QCOMPARE(after->store().getString(prefkeys::key), std::optional<QString>(keyBlob)); // not regenerated
        QCOMPARE(logs.count(LogLevel::Warning), 1);
        QVERIFY(logs.text().contains(QLatin1String("does not match the certificate")));
    }

    void keyOfAnotherCertificateGivesANewIdentity()
    {
        QTemporaryDir dir;
        auto protector = std::make_shared<FixedKeyProtector>(randomWrappingKey(), kTestStore, QStringLiteral("test key"));
        StoredSecurityContext mixed = ownIdentity();
        mixed.privateKey = peerIdentity().privateKey; // e.g. a write cut short between "key" and "cert"
        storeWith(dir, *protector, mixed);
        LogRecorder logs(LogLevel::All);
        const StoredSecurityContext fresh = reopen(dir, protector);
        QVERIFY(fresh.certificateHash != ownIdentity().certificateHash);
        QVERIFY(fresh.privateKey != peerIdentity().privateKey);
        verifyConsistent(fresh);
        QCOMPARE(logs.count(LogLevel::Warning), 1);
        QVERIFY(holdsNoPrivateKey(logs.text(), peerIdentity().privateKey));
    }

    void readSecurityContextNeedsAllThree()
    {
        QTemporaryDir dir;
        auto protector = std::make_shared<FixedKeyProtector>(randomWrappingKey(), kTestStore, QStringLiteral("test key"));
        auto persistence = storeWith(dir, *protector, ownIdentity());
        QCOMPARE(readWith(*persistence, protector), ownIdentity());
        for (const QString &name : {prefkeys::fingerprint, prefkeys::cert, prefkeys::key}) {
            persistence->store().remove(name);
            try {
                (void)readWith(*persistence, protector);
                QFAIL("read without all three");
            } catch (const IdentityError &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The preference \"%1\" is missing").arg(name));
            }
        }
    }

    void securityProviderHoldsTheStoredIdentity()
    {
        QTemporaryDir dir;
        auto protector = std::make_shared<FixedKeyProtector>(randomWrappingKey(), kTestStore, QStringLiteral("test key"));
        auto persistence = storeWith(dir, *protector, ownIdentity());
        QString failure;
        try {
            Container container;
            container.overrideWith(persistenceProvider, persistence);
            container.read(securityProvider);
        } catch (const ProviderError &e) {
            failure = QString::fromUtf8(e.what());
        }
        QCOMPARE(failure, QStringLiteral("keyProtectorsProvider not initialized"));
        Container container;
        container.overrideWith(persistenceProvider, persistence);
        container.overrideWith(keyProtectorsProvider, only(protector));
        QCOMPARE(container.read(securityProvider).state(), ownIdentity());
    }

    // Which key store made the stored key, and which answer at this start. A key whose store is
    // away stays exactly as it was (the identity waits for that store); only a key that nothing
    // here can open gives way to a new identity.
    void keyWhoseStoreIsAwayIsKeptUntouched_data()
    {
        QTest::addColumn<QString>("madeBy");
        QTest::addColumn<bool>("keyringAnswers");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("storedAfter");
        const QString locked = QStringLiteral("locked"), opened = QStringLiteral("opened"), fresh = QStringLiteral("new");
        const QString same = QStringLiteral("unchanged"), keyringLabel = QStringLiteral("k2:secret-service:"),
                      fileLabel = QStringLiteral("k2:file:");
        QTest::newRow("keyring's key, keyring away") << "keyring" << false << locked << same;
        QTest::newRow("keyring's key, keyring back") << "keyring" << true << opened << same;
        QTest::newRow("older keyring blob, keyring away") << "k1 keyring" << false << locked << same;
        QTest::newRow("older keyring blob, keyring back") << "k1 keyring" << true << opened << keyringLabel;
        QTest::newRow("older file blob, keyring away") << "k1 file" << false << opened << fileLabel;
        QTest::newRow("older file blob, keyring back") << "k1 file" << true << opened << fileLabel;
        QTest::newRow("file's key, keyring away") << "file" << false << opened << same;
        QTest::newRow("another user's keyring key") << "foreign keyring" << true << fresh << keyringLabel;
        QTest::newRow("another user's older blob") << "k1 foreign" << true << fresh << keyringLabel;
        QTest::newRow("a key store this version does not know") << "unknown store" << true << locked << same;
    }
    void keyWhoseStoreIsAwayIsKeptUntouched()
    {
        QFETCH(QString, madeBy);
        QFETCH(bool, keyringAnswers);
        QFETCH(QString, outcome);
        QFETCH(QString, storedAfter);
        QTemporaryDir dir;
        const QString awayReason = QStringLiteral("the Secret Service did not answer within 10 s");
        const QByteArray keyringKey = randomWrappingKey();
        auto keyring = std::make_shared<FixedKeyProtector>(keyringKey, QStringLiteral("secret-service"),
                                                           QStringLiteral("Secret Service"));
        auto file = std::make_shared<FileKeyProtector>(wrappingKeyFilePath(dir.path()));
        const StoredSecurityContext old = ownIdentity();

        QString blob;
        if (madeBy == QLatin1String("keyring"))
            blob = keyring->protect(old.privateKey);
        else if (madeBy == QLatin1String("k1 keyring"))
            blob = legacyK1Blob(keyringKey, old.privateKey);
        else if (madeBy == QLatin1String("file"))
            blob = file->protect(old.privateKey);
        else if (madeBy == QLatin1String("k1 file")) {
            (void)FileKeyProtector(wrappingKeyFilePath(dir.path())).protect(QStringLiteral("x")); // makes the file
            QFile keyFile(wrappingKeyFilePath(dir.path()));
            QVERIFY(keyFile.open(QIODevice::ReadOnly));
            blob = legacyK1Blob(keyFile.readAll(), old.privateKey);
        } else if (madeBy == QLatin1String("foreign keyring"))
            blob = FixedKeyProtector(randomWrappingKey(), QStringLiteral("secret-service"), QStringLiteral("other"))
                       .protect(old.privateKey);
        else if (madeBy == QLatin1String("k1 foreign"))
            blob = legacyK1Blob(randomWrappingKey(), old.privateKey);
        else
            blob = FixedKeyProtector(randomWrappingKey(), QStringLiteral("future-store"), QStringLiteral("future"))
                       .protect(old.privateKey);
        {
            auto persistence = initPersistence(dir.path(), {});
            persistence->store().setString(prefkeys::key, blob);
            persistence->store().setString(prefkeys::cert, old.certificate);
            persistence->store().setString(prefkeys::fingerprint, old.certificateHash);
        }
        const bool keyFileBefore = QFile::exists(wrappingKeyFilePath(dir.path()));
        const QString before = fileText(preferencesPath(dir));

        auto protectors = std::make_shared<KeyProtectors>();
        if (keyringAnswers)
            protectors->available.push_back(keyring);
        else
            protectors->unavailable.push_back(
                UnavailableKeyProtector{QStringLiteral("secret-service"), QStringLiteral("Secret Service"), awayReason});
        protectors->available.push_back(file);

        LogRecorder logs(LogLevel::All);
        auto persistence = initPersistence(dir.path(), hooksWith(protectors));
        const SecurityContextReading reading = readSecurityContext(*persistence, *protectors);
        const QString key = *persistence->store().getString(prefkeys::key);
        if (outcome == QLatin1String("locked")) {
            QCOMPARE(fileText(preferencesPath(dir)), before); // byte for byte: key, cert, fingerprint
            QVERIFY(reading.lock);
            QVERIFY(reading.identity.privateKey.isEmpty());
            QCOMPARE(reading.identity.certificateHash, old.certificateHash);
            QCOMPARE(logs.count(LogLevel::Warning), 1);
            QVERIFY2(logs.text().contains(reading.lock->protectorName) && logs.text().contains(reading.lock->reason),
                     qPrintable(logs.text()));
            QVERIFY(logs.text().contains(QLatin1String("the identity is kept as it is")));
            // Trying an older blob against the file makes no wrapping-key file.
            QCOMPARE(QFile::exists(wrappingKeyFilePath(dir.path())), keyFileBefore);
        } else if (outcome == QLatin1String("opened")) {
            QVERIFY(!reading.lock);
            QCOMPARE(reading.identity, old);
            if (storedAfter == QLatin1String("unchanged"))
                QCOMPARE(fileText(preferencesPath(dir)), before);
            else
                QVERIFY2(key.startsWith(storedAfter), qPrintable(key.left(20)));
        } else {
            QVERIFY(!reading.lock);
            QVERIFY(reading.identity.certificateHash != old.certificateHash);
            verifyConsistent(reading.identity);
            QVERIFY(key.startsWith(storedAfter));
            QVERIFY(logs.text().contains(QLatin1String("cannot be unprotected")));
        }
        QVERIFY(holdsNoPrivateKey(logs.text(), old.privateKey));
        QVERIFY(!logs.text().contains(blob.mid(20, 24)));
    }

    // Start-up runs ensureIdentity through the hooks and hands the protectors to the container.
    void startupWiresTheProtector()
    {
        QTemporaryDir dir;
        auto protector = std::make_shared<FileKeyProtector>(wrappingKeyFilePath(dir.path()));
        FakeServices services(dir.path(), hooksWith(protector));
        std::unique_ptr<Container> container =
            await(runStartupSequence({}, services, Platform::android));
        QVERIFY(container);
        QCOMPARE(container->read(keyProtectorsProvider).available.front().get(), protector.get());
        const StoredSecurityContext &id = container->read(securityProvider).state();
        QCOMPARE(id.certificateHash, opensslFingerprint(encodeCertificatePem(id.certificate)));
        QCOMPARE(id, readWith(container->read(persistenceProvider), protector));
    }
};

QTEST_GUILESS_MAIN(TestIdentityStore)
#include "tst_identity_store.moc"
