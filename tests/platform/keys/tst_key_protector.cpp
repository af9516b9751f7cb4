// Key protection: the "k1:" format, the 0600 wrapping-key file and the choice of the protector. CI has
// no Secret Service, so the file fallback is what runs here; tst_secret_service covers libsecret.

#include "core/startup/Logging.h"
#include "platform/keys/FileKeyProtector.h"
#include "platform/keys/KeyProtector.h"
#include "platform/keys/SecretServiceKeyProtector.h"

#include "support/IdentityTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kestrine;
using namespace kestrine::testing;

namespace {

const QString kBody = QStringLiteral("MIIEowIBAAKCAQEAtestbodyonlyABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/") + QString(1500, QLatin1Char('Q'));

int fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QByteArray blobOf(const QString &stored) { return QByteArray::fromBase64(stored.mid(3).toLatin1()); }
QString storedOf(const QByteArray &blob) { return QStringLiteral("k1:") + QString::fromLatin1(blob.toBase64()); }

void expectUnprotectFails(KeyProtector &protector, const QString &stored)
{
    try {
        (void)protector.unprotect(stored);
        QFAIL("unprotect accepted a bad blob");
    } catch (const KeyProtectionError &e) {
        const QString text = QString::fromUtf8(e.what());
        if (stored.size() > 8)
            QVERIFY(!text.contains(stored.mid(3, 24)));
        QVERIFY(holdsNoPrivateKey(text, kBody));
    }
}

} // namespace

class TestKeyProtector : public QObject {
    Q_OBJECT
private slots:
    void roundTripInK1Format()
    {
        FixedKeyProtector protector(randomWrappingKey(), QStringLiteral("test"));
        const QString a = protector.protect(kBody);
        const QString b = protector.protect(kBody);
        QVERIFY(a.startsWith(QLatin1String("k1:")));
        QVERIFY(KeyProtector::isProtected(a));
        QVERIFY(!a.contains(kBody.left(32)));
        // nonce (12) ‖ ciphertext (same length as the body) ‖ tag (16)
        QCOMPARE(blobOf(a).size(), 12 + kBody.size() + 16);
        QVERIFY(a != b);
        QVERIFY(blobOf(a).left(12) != blobOf(b).left(12)); // a fresh nonce per write
        QCOMPARE(protector.unprotect(a), kBody);
        QCOMPARE(protector.unprotect(b), kBody);
    }

    void plainBodyPassesThrough()
    {
        FixedKeyProtector protector(randomWrappingKey(), QStringLiteral("test"));
        QVERIFY(!KeyProtector::isProtected(kBody));
        QCOMPARE(protector.unprotect(kBody), kBody);
    }

    void tamperedOrForeignBlobsFail()
    {
        FixedKeyProtector protector(randomWrappingKey(), QStringLiteral("test"));
        const QString stored = protector.protect(kBody);
        const QByteArray blob = blobOf(stored);
        for (const int at : {0, 11, 12, 100, int(blob.size()) - 16, int(blob.size()) - 1}) {
            QByteArray changed = blob;
            changed[at] = char(changed[at] ^ 0x01);
            expectUnprotectFails(protector, storedOf(changed));
        }
        expectUnprotectFails(protector, storedOf(blob.left(blob.size() - 1)));
        expectUnprotectFails(protector, storedOf(blob.left(20)));
        expectUnprotectFails(protector, QStringLiteral("k1:"));
        expectUnprotectFails(protector, QStringLiteral("k1:@@not base64@@"));
        FixedKeyProtector otherUser(randomWrappingKey(), QStringLiteral("other"));
        expectUnprotectFails(otherUser, stored);
    }

    void fileFallbackMakesA0600KeyFileAndWarnsOnce()
    {
        QTemporaryDir dir;
        LogCapture logs;
        const mode_t previous = ::umask(0); // the file must be 0600 whatever the umask
        const QString path = wrappingKeyFilePath(dir.path() + QStringLiteral("/app"));
        FileKeyProtector protector(path);
        QVERIFY(!QFile::exists(path));
        const QString a = protector.protect(kBody);
        ::umask(previous);
        const QString b = protector.protect(kBody);
        QCOMPARE(protector.unprotect(a), kBody);
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(QFileInfo(path).size(), 32);
        QCOMPARE(QFileInfo(path).absolutePath(), dir.path() + QStringLiteral("/app"));
        QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
        QCOMPARE(logs.count(LogLevel::Warning), 1);
        QVERIFY(logs.records()[0].message.contains(QLatin1String("file-permission protection only")));

        // The next start reads the same key.
        FileKeyProtector again(path);
        QCOMPARE(again.unprotect(b), kBody);
        QVERIFY(holdsNoPrivateKey(logs.text(), kBody));
    }

    void looseKeyFileIsNarrowed()
    {
        QTemporaryDir dir;
        const QString path = wrappingKeyFilePath(dir.path());
        const QString stored = FileKeyProtector(path).protect(kBody);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        LogCapture logs;
        FileKeyProtector protector(path);
        QCOMPARE(protector.unprotect(stored), kBody);
        QCOMPARE(fileMode(path), 0600);
        QVERIFY(logs.text().contains(QLatin1String("had mode 0644")));
    }

    void damagedKeyFileIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = wrappingKeyFilePath(dir.path());
        const QString stored = FileKeyProtector(path).protect(kBody);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("short");
        }
        LogCapture logs;
        FileKeyProtector protector(path);
        expectUnprotectFails(protector, stored); // the identity is then made anew
        QCOMPARE(QFileInfo(path).size(), 32);
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(protector.unprotect(protector.protect(kBody)), kBody);
        QVERIFY(logs.text().contains(QLatin1String("is damaged")));
    }

    void chooseFallsBackToTheFile()
    {
        QTemporaryDir dir;
        int probes = 0;
        auto chosen = QCoro::waitFor(chooseKeyProtector(
            dir.path(), KeyProtectorChoice{[&]() -> QCoro::Task<std::shared_ptr<KeyProtector>> {
                ++probes;
                co_return std::shared_ptr<KeyProtector>();
            }}));
        QCOMPARE(probes, 1);
        auto *file = dynamic_cast<FileKeyProtector *>(chosen.get());
        QVERIFY(file);
        QCOMPARE(file->filePath(), QDir(dir.path()).filePath(QStringLiteral("identity-wrapping.key")));
        QCOMPARE(file->name(), QStringLiteral("wrapping-key file"));
    }

    void choosePrefersTheSecretService()
    {
        QTemporaryDir dir;
        auto fake = std::make_shared<FixedKeyProtector>(randomWrappingKey(), QStringLiteral("Secret Service"));
        auto chosen = QCoro::waitFor(chooseKeyProtector(
            dir.path(), KeyProtectorChoice{[&]() -> QCoro::Task<std::shared_ptr<KeyProtector>> {
                co_return std::shared_ptr<KeyProtector>(fake);
            }}));
        QCOMPARE(chosen.get(), fake.get());
        QVERIFY(!QFile::exists(wrappingKeyFilePath(dir.path())));
    }

    // The real probe, before any bus connection is made in this process.
    void noSessionBusMeansNoSecretService()
    {
        QTemporaryDir runtime;
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SecretServiceKeyLookup lookup;
        const SecretServiceAnswer answer = QCoro::waitFor(lookup.find());
        QVERIFY(!answer.protector);
        QCOMPARE(answer.reason, QStringLiteral("no session bus is configured"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        if (oldAddress.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // A private bus of our own with no service directories: nothing provides the Secret Service.
    void busWithoutSecretServiceMeansFallback()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                         "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                         .arg(dir.path())
                         .toUtf8());
        config.close();
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(bus.waitForStarted(5000));
        QByteArray address;
        for (int i = 0; i < 100 && !address.contains('\n'); ++i) {
            bus.waitForReadyRead(100);
            address += bus.readAllStandardOutput();
        }
        QVERIFY2(address.startsWith("unix:"), address.constData());
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
        SecretServiceKeyLookup lookup;
        const SecretServiceAnswer answer = QCoro::waitFor(lookup.find());
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
        if (oldAddress.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        bus.terminate();
        bus.waitForFinished(5000);
        QVERIFY(!answer.protector);
        QCOMPARE(answer.reason, QStringLiteral("nothing provides org.freedesktop.secrets on the session bus"));
    }
};

QTEST_GUILESS_MAIN(TestKeyProtector)
#include "tst_key_protector.moc"
