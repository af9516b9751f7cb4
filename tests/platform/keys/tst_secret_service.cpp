// Key protection with a real Secret Service: run by tests/support/secret-service.sh, which starts a
// private session bus and gnome-keyring's secrets component in a temp home.

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/TestIdentity.h"

#include "platform/keys/KeyProtector.h"
#include "platform/keys/PlatformKeyProtectors.h"
#include "platform/keys/SecretServiceKeyProtector.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

class TestSecretService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("KESTRINE_IN_SECRET_SERVICE") != QLatin1String("1"))
            QSKIP("needs tests/support/secret-service.sh (a private bus with a Secret Service)");
    }

    void wrappingKeyLivesInTheKeyring()
    {
        const QString body = ownIdentity().privateKey;
        SecretServiceKeyLookup lookup;
        const SecretServiceAnswer first = await(lookup.find());
        QVERIFY2(first.protector, qPrintable(first.reason));
        QCOMPARE(first.protector->name(), QStringLiteral("Secret Service"));
        const QString stored = first.protector->protect(body);
        QVERIFY(stored.startsWith(QLatin1String("k2:secret-service:")));

        // The next start finds the same wrapping key in the keyring.
        const SecretServiceAnswer second = await(lookup.find());
        QVERIFY2(second.protector, qPrintable(second.reason));
        QCOMPARE(second.protector->unprotect(stored), body);

        // The desktop's key stores offer it first and write no wrapping-key file.
        QTemporaryDir dir;
        LogRecorder logs(LogLevel::All);
        const KeyProtectors found = await(PlatformKeyProtectors::forDesktop(dir.path())->findProtectors());
        QVERIFY(found.unavailable.empty());
        QCOMPARE(found.available.front()->name(), QStringLiteral("Secret Service"));
        QCOMPARE(found.available.front()->unprotect(stored), body);
        QVERIFY(!QFile::exists(wrappingKeyFilePath(dir.path())));
        QCOMPARE(logs.count(LogLevel::Warning), 0);
    }
};

QTEST_GUILESS_MAIN(TestSecretService)
#include "tst_secret_service.moc"
