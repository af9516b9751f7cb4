// Key protection: the labelled "k2:" format and the older "k1:" one, the 0600 wrapping-key file and
// the protectors the platform offers. CI has no Secret Service, so the file fallback is what runs
// here; tst_secret_service and tst_secret_service_lookup cover libsecret.

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/TestIdentity.h"

#include "core/startup/Logging.h"
#include "platform/keys/FileKeyProtector.h"
#include "platform/keys/KeyProtector.h"
#include "platform/keys/PlatformKeyProtectors.h"
#include "platform/keys/SecretServiceKeyProtector.h"

#include "support/LegacyKeyBlob.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// A 1566-character ASCII body (66 characters plus 1500 'Q'). The checks that it never shows up in
// stored texts, error messages or logs look for pieces of it.
const QString kBody = QStringLiteral("MIIEowIBAAKCAQEAtestbodyonlyABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/") + QString(1500, QLatin1Char('Q'));

// Returns the permission bits, including setuid, setgid and sticky, or -1 when stat fails. A
// missing file therefore also fails a comparison against 0600.
int fileMode(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// The label written between "k2:" and the next ':'. It is also the default label for storedOf.
const QString kLabel = QStringLiteral("test-store");

// The bytes after the prefix (and the label of a "k2:" text).
QByteArray blobOf(const QString &stored)
{
    // For "k2:test-store:AAAA", the search starts after the prefix and finds the colon at 13, so
    // decoding starts at 14. A "k1:" text is decoded from index 3.
    const qsizetype at = stored.startsWith(QLatin1String("k2:")) ? stored.indexOf(QLatin1Char(':'), 3) + 1 : 3;
    return QByteArray::fromBase64(stored.mid(at).toLatin1());
}
QString storedOf(const QByteArray &blob, const QString &label = kLabel)
{
    // Builds a "k2:" text from raw bytes, so tests can re-wrap altered blobs or present them under
    // another label.
    return QStringLiteral("k2:%1:").arg(label) + QString::fromLatin1(blob.toBase64());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Yields an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void expectUnprotectFails(KeyProtector &protector, const QString &stored)
{
    // The call must throw KeyProtectionError, and the message must quote neither the stored text
    // nor the body. The size guard matters because for a short text like "k1:" the fragment would
    // be empty, and every message contains an empty string.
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
    void roundTripInLabelledFormat()
    {
        FixedKeyProtector protector(randomWrappingKey(), kLabel, QStringLiteral("test"));
        const QString a = protector.protect(kBody);
        const QString b = protector.protect(kBody);
        QVERIFY(a.startsWith(QLatin1String("k2:test-store:")));
        QCOMPARE(KeyProtector::labelOf(a), std::optional<QString>(kLabel));
        QVERIFY(KeyProtector::isProtected(a));
        // Neither the body's first 32 characters nor any other plain piece of it may show through.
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
        FixedKeyProtector protector(randomWrappingKey(), kLabel, QStringLiteral("test"));
        QVERIFY(!KeyProtector::isProtected(kBody));
        QCOMPARE(KeyProtector::labelOf(kBody), std::nullopt);
        // Text with no prefix is returned unchanged rather than rejected.
        QCOMPARE(protector.unprotect(kBody), kBody);
    }

    // Blobs an older version wrote do not say which protector made them; the one that did still
    // opens them, no other does.
    void unlabelledBlobsStillOpen()
    {
        const QByteArray key = randomWrappingKey();
        const QString legacy = legacyK1Blob(key, kBody);
        QVERIFY(KeyProtector::isProtected(legacy));
        QCOMPARE(KeyProtector::labelOf(legacy), std::nullopt);
        FixedKeyProtector maker(key, kLabel, QStringLiteral("test"));
        QCOMPARE(maker.unprotect(legacy), kBody);
        FixedKeyProtector other(randomWrappingKey(), kLabel, QStringLiteral("other"));
        // A "k1:" blob carries no label, so the only thing that can reject it is the wrong key.
        expectUnprotectFails(other, legacy);

        // Through the wrapping-key file as well, with the key the file holds.
        QTemporaryDir dir;
        const QString path = wrappingKeyFilePath(dir.path());
        // The first protect writes the file. readFile then returns its raw key bytes, so a legacy
        // blob built from them must open through the file protector.
        FileKeyProtector(path).protect(kBody); // makes the file
        FileKeyProtector file(path);
        QCOMPARE(file.unprotect(legacyK1Blob(readFile(path), kBody)), kBody);
        expectUnprotectFails(file, legacy);
    }

    void tamperedOrForeignBlobsFail()
    {
        const QByteArray key = randomWrappingKey();
        FixedKeyProtector protector(key, kLabel, QStringLiteral("test"));
        const QString stored = protector.protect(kBody);
        const QByteArray blob = blobOf(stored);
        // Flips one bit at a time: the first and last nonce bytes (0, 11), the first and a middle
        // ciphertext byte (12, 100), and the first and last tag bytes. With 1594 bytes, the tag
        // bytes are at 1578 and 1593. Each change must fail authentication.
        for (const int at : {0, 11, 12, 100, int(blob.size()) - 16, int(blob.size()) - 1}) {
            QByteArray changed = blob;
            changed[at] = char(changed[at] ^ 0x01);
            expectUnprotectFails(protector, storedOf(changed));
        }
        // One byte short, and 20 bytes, which is fewer than the 28 a nonce and a tag need.
        expectUnprotectFails(protector, storedOf(blob.left(blob.size() - 1)));
        expectUnprotectFails(protector, storedOf(blob.left(20)));
        // Empty and non-base64 payloads, in both formats.
        expectUnprotectFails(protector, QStringLiteral("k1:"));
        expectUnprotectFails(protector, QStringLiteral("k1:@@not base64@@"));
        expectUnprotectFails(protector, QStringLiteral("k2:test-store:"));
        expectUnprotectFails(protector, QStringLiteral("k2:test-store:@@not base64@@"));
        FixedKeyProtector otherUser(randomWrappingKey(), kLabel, QStringLiteral("other"));
        // Same label, different key: refused.
        expectUnprotectFails(otherUser, stored);
        // Another protector's label is refused, and the label is bound into the tag: the same
        // bytes under another label do not open even with the same wrapping key.
        expectUnprotectFails(protector, storedOf(blob, QStringLiteral("other-store")));
        FixedKeyProtector sameKeyOtherLabel(key, QStringLiteral("other-store"), QStringLiteral("other"));
        expectUnprotectFails(sameKeyOtherLabel, storedOf(blob, QStringLiteral("other-store")));
        // A control showing that this protector opens its own blobs, so the refusal just above
        // comes from the label being bound into the tag.
        QCOMPARE(sameKeyOtherLabel.unprotect(sameKeyOtherLabel.protect(kBody)), kBody);
    }

    void fileFallbackMakesA0600KeyFileAndWarnsOnce()
    {
        QTemporaryDir dir;
        LogRecorder logs(LogLevel::All);
        // Restored once the first protect has run, because that call creates the file.
        const mode_t previous = ::umask(0); // the file must be 0600 whatever the umask
        // The "app" subdirectory does not exist yet. The absolutePath check below shows that
        // protect creates it.
        const QString path = wrappingKeyFilePath(dir.path() + QStringLiteral("/app"));
        FileKeyProtector protector(path);
        // Constructing the protector creates nothing. The file appears on the first protect.
        QVERIFY(!QFile::exists(path));
        const QString a = protector.protect(kBody);
        ::umask(previous);
        const QString b = protector.protect(kBody);
        QCOMPARE(protector.unprotect(a), kBody);
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(QFileInfo(path).size(), 32);
        QCOMPARE(QFileInfo(path).absolutePath(), dir.path() + QStringLiteral("/app"));
        // No ".new" file may remain next to the key after writing.
        QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
        // One warning in total across two protects and an unprotect, and it is the first record.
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
        // The file is widened to 0644. The next protector to read it narrows it back to 0600 and
        // logs the mode it found.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        LogRecorder logs(LogLevel::All);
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
            // Five bytes where 32 are expected.
            f.write("short");
        }
        LogRecorder logs(LogLevel::All);
        FileKeyProtector protector(path);
        // The damaged file is left untouched by unprotect. Only the next protect writes a new
        // 32-byte key with mode 0600, and "is damaged" is logged once across both calls.
        expectUnprotectFails(protector, stored); // the identity is then made anew,
        QCOMPARE(readFile(path), QByteArray("short"));
        QCOMPARE(protector.unprotect(protector.protect(kBody)), kBody); // and protecting it replaces the file
        QCOMPARE(QFileInfo(path).size(), 32);
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(logs.text().count(QLatin1String("is damaged")), 1);
    }

    // Trying a blob against the file (an unlabelled one may be the file's) makes no key file and
    // says nothing about file protection.
    void unprotectingNeverMakesAKeyFile()
    {
        QTemporaryDir dir;
        const QString path = wrappingKeyFilePath(dir.path());
        // Its blobs carry the file protector's own label but a different key, so the file
        // protector has to try them with its file.
        FixedKeyProtector elsewhere(randomWrappingKey(), kFileProtectorId, QStringLiteral("elsewhere"));
        LogRecorder logs(LogLevel::All);
        FileKeyProtector protector(path);
        expectUnprotectFails(protector, legacyK1Blob(randomWrappingKey(), kBody));
        expectUnprotectFails(protector, elsewhere.protect(kBody));
        // Neither failed attempt creates the file or logs a warning.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(logs.count(LogLevel::Warning), 0);
    }

    void secretServiceComesFirstThenTheFile()
    {
        QTemporaryDir dir;
        auto keyring = std::make_shared<FixedKeyProtector>(randomWrappingKey(), kSecretServiceProtectorId,
                                                           kSecretServiceProtectorName);
        int asked = 0;
        // The lambda stands in for the Secret Service lookup and counts its calls. asked == 1
        // shows findProtectors asks once.
        PlatformKeyProtectors source(dir.path(), [&]() -> QCoro::Task<SecretServiceAnswer> {
            ++asked;
            co_return SecretServiceAnswer{keyring, QString()};
        });
        const KeyProtectors found = await(source.findProtectors());
        QCOMPARE(asked, 1);
        // The keyring comes first and the file protector second.
        QCOMPARE(found.available.size(), size_t(2));
        QCOMPARE(found.available[0].get(), keyring.get());
        auto *file = dynamic_cast<FileKeyProtector *>(found.available[1].get());
        QVERIFY(file);
        QCOMPARE(file->filePath(), QDir(dir.path()).filePath(QStringLiteral("identity-wrapping.key")));
        QCOMPARE(file->id(), QStringLiteral("file"));
        QCOMPARE(file->name(), QStringLiteral("wrapping-key file"));
        QVERIFY(found.unavailable.empty());
        QCOMPARE(found.byId(QStringLiteral("secret-service")).get(), keyring.get());
        QVERIFY(!QFile::exists(wrappingKeyFilePath(dir.path()))); // finding makes no file
    }

    void silentSecretServiceIsReportedWithItsReason()
    {
        QTemporaryDir dir;
        // The lookup returns no protector plus a reason. The reason is passed on in the
        // unavailable entry together with the protector's id and name.
        PlatformKeyProtectors source(dir.path(), []() -> QCoro::Task<SecretServiceAnswer> {
            co_return SecretServiceAnswer{nullptr, QStringLiteral("the Secret Service did not answer within 10 s")};
        });
        const KeyProtectors found = await(source.findProtectors());
        QCOMPARE(found.available.size(), size_t(1));
        QCOMPARE(found.available[0]->id(), QStringLiteral("file"));
        const std::vector<UnavailableKeyProtector> away{{QStringLiteral("secret-service"), QStringLiteral("Secret Service"),
                                                         QStringLiteral("the Secret Service did not answer within 10 s")}};
        QCOMPARE(found.unavailable, away);
        QVERIFY(!found.byId(QStringLiteral("secret-service")));
        // The same file protector every time: it reads its file and warns once per run.
        const KeyProtectors again = await(source.findProtectors());
        // The same pointer comes back on a second search, so the file protector is made once per
        // source.
        QCOMPARE(again.available[0].get(), found.available[0].get());
    }

    // The real probe, before any bus connection is made in this process.
    void noSessionBusMeansNoSecretService()
    {
        QTemporaryDir runtime;
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        // With no address set and XDG_RUNTIME_DIR pointing at an empty directory, no session bus
        // can be found.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        SecretServiceKeyLookup lookup;
        const SecretServiceAnswer answer = await(lookup.find());
        QVERIFY(!answer.protector);
        QCOMPARE(answer.reason, QStringLiteral("no session bus is configured"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        // qgetenv returns a null array for an unset variable, and qputenv with that sets it empty.
        // Unsetting restores the original state.
        if (oldAddress.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (oldRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // A private bus of our own with no service directories: nothing provides the Secret Service.
    void busWithoutSecretServiceMeansFallback()
    {
        // The test needs a real dbus-daemon and skips without one.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        QTemporaryDir dir;
        QFile config(dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // A session bus on a Unix socket in the temporary directory, with EXTERNAL authentication
        // and an open policy. It lists no service directories, so nothing can be activated on it.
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
        // --nofork keeps the daemon as this child process, and --print-address=1 writes the
        // address to standard output.
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                  QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(bus.waitForStarted(5000));
        QByteArray address;
        // Reads for up to 100 rounds of 100 ms until a newline ends the address.
        for (int i = 0; i < 100 && !address.contains('\n'); ++i) {
            bus.waitForReadyRead(100);
            address += bus.readAllStandardOutput();
        }
        QVERIFY2(address.startsWith("unix:"), address.constData());
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // trimmed drops the newline that ends the printed address.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
        SecretServiceKeyLookup lookup;
        const SecretServiceAnswer answer = await(lookup.find());
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
        if (oldAddress.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The daemon is stopped only after the lookup has run against it.
        bus.terminate();
        bus.waitForFinished(5000);
        QVERIFY(!answer.protector);
        QCOMPARE(answer.reason, QStringLiteral("nothing provides org.freedesktop.secrets on the session bus"));
    }
};

QTEST_GUILESS_MAIN(TestKeyProtector)
#include "tst_key_protector.moc"
