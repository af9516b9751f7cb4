/*
 * Tests the preferences layer: first-start defaults and identity, reading the settings record from
 * raw JSON, keeping corrupt files aside, setters that write before they notify, failed writes that
 * change nothing, and the reset with its folder guard. Most tests write a preferences.json into a
 * QTemporaryDir, open it through initPersistence or PreferencesStore::open, and read back both the
 * in-memory store and the file. RecordingHooks logs, in order, which startup hooks initPersistence
 * calls, so a test can check which locale path was taken and that the identity step ran.
 */
#include "support/LogRecorder.h"
#include "support/StoreTestSupport.h"

#include "core/records/Codecs.h"
#include "core/startup/Logging.h"
#include "core/prefs/PersistenceService.h"
#include "core/prefs/Settings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace kestrine;

namespace {

QString prefsPath(const QTemporaryDir &dir) { return dir.filePath(QStringLiteral("preferences.json")); }

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects the name of each hook call in order; the lambdas capture this, so the object must
// outlive the PersistenceService that holds the hooks.
struct RecordingHooks {
    QStringList calls;
    PersistenceHooks hooks()
    {
        PersistenceHooks hooks;
        hooks.setLocaleRaw = [this](const QString &tag) { calls << QStringLiteral("setLocaleRaw:") + tag; };
        hooks.useDeviceLocale = [this] { calls << QStringLiteral("useDeviceLocale"); };
        // Fills the three identity keys the way a real identity step would, so tests can check
        // they end up in the store and are cleared by a reset.
        hooks.ensureIdentity = [this](PersistenceService &p) {
                                    calls << QStringLiteral("ensureIdentity");
                                    p.store().setString(prefkeys::key, QStringLiteral("k1:x"));
                                    p.store().setString(prefkeys::cert, QStringLiteral("c"));
            p.store().setString(prefkeys::fingerprint, QStringLiteral("f"));
        };
        return hooks;
    }
};

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void firstStartFillsDefaults()
    {
        QTemporaryDir dir;
        RecordingHooks hooks;
        auto persistence = initPersistence(dir.path(), hooks.hooks());
        QVERIFY(persistence->isFirstRun());
        // On an empty folder the device-locale hook runs, because no locale is stored, and then
        // identity is created.
        QCOMPARE(hooks.calls, QStringList({QStringLiteral("useDeviceLocale"), QStringLiteral("ensureIdentity")}));

        const auto &store = persistence->store();
        // A first start writes version 1, a gallery path of <dir>/Gallery and the default alias.
        QCOMPARE(store.getInt(prefkeys::version), std::optional<std::int64_t>(1));
        QCOMPARE(store.getString(settings::galleryPath.key), std::optional<QString>(dir.filePath(QStringLiteral("Gallery"))));
        QCOMPARE(store.getString(settings::deviceName.key), std::optional<QString>(resolveDefaultAlias()));
        QVERIFY(store.contains(prefkeys::key) && store.contains(prefkeys::cert) && store.contains(prefkeys::fingerprint));

        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(prefsPath(dir)).constData(), &info), 0);
        // The file must be readable and writable by its owner only (mode 0600), with no group or
        // other bits.
        QCOMPARE(info.st_mode & 0777, 0600u);

        // A second start reads everything back and is no first run.
        const QByteArray written = readFile(prefsPath(dir));
        RecordingHooks again;
        auto reopened = initPersistence(dir.path(), again.hooks());
        QVERIFY(!reopened->isFirstRun());
        // A second start must leave the bytes of the file unchanged, so opening an existing file
        // must not rewrite it.
        QCOMPARE(readFile(prefsPath(dir)), written);
    }

    void storedLocaleIsHandedOnAsItStands()
    {
        QTemporaryDir dir;
        // The underscore form is stored on purpose: the startup hook receives the raw text
        // unchanged, while loadSettings rejects it.
        writeFile(prefsPath(dir), R"({"locale":"zh_Hant"})");
        RecordingHooks hooks;
        auto persistence = initPersistence(dir.path(), hooks.hooks());
        QCOMPARE(hooks.calls.first(), QStringLiteral("setLocaleRaw:zh_Hant"));
        // The settings record takes exact tags only.
        QVERIFY(!kestrine::loadSettings(*persistence).locale);
    }

    void loadSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each row checks only that this piece appears in the settings' text form, so the order of
        // fields in the text matters.
        QTest::addColumn<QString>("expected"); // a piece of the settings' text form
        QTest::newRow("defaults") << QByteArray("{}")
                                  << "deviceName: My Device, port: 49283, multicastScan: true, multicastGroup: "
                                     "224.0.0.192, multicastPort: null, fullNetScan: true, scanIpRange: null, "
                                     "themeMode: ThemeMode.system, primaryColor: null, locale: null, captureMode: 0";
        QTest::newRow("theme names") << QByteArray(R"({"theme_mode":"dark"})") << "themeMode: ThemeMode.dark";
        // Theme names are matched case-sensitively; an unknown name falls back to system.
        QTest::newRow("unknown theme reads as system") << QByteArray(R"({"theme_mode":"Dark"})")
                                                       << "themeMode: ThemeMode.system";
        QTest::newRow("exact locale tag") << QByteArray(R"({"locale":"zh-Hans"})") << "locale: AppLocale.zhHans";
        QTest::newRow("underscore locale is none") << QByteArray(R"({"locale":"zh_Hans"})") << "locale: null";
        // A value of the wrong JSON type is ignored and the default used; the string "49283" is
        // not parsed as a number.
        QTest::newRow("wrong type reads as default") << QByteArray(R"({"port":"49283","multicast_scan":1})")
                                                     << "port: 49283, multicastScan: true";
        QTest::newRow("stored values") << QByteArray(R"({"port":50000,"multicast_port":50001,"scan_ip_range":"10.0.0.1-20"})")
                                       << "port: 50000, multicastScan: true, multicastGroup: 224.0.0.192, "
                                          "multicastPort: 50001, fullNetScan: true, scanIpRange: 10.0.0.1-20";
    }

    void loadSettings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        writeFile(prefsPath(dir), content);
        // Opened without initPersistence, so no defaults or identity are filled in and only the
        // file's content reaches loadSettings.
        PersistenceService persistence(PreferencesStore::open(prefsPath(dir)));
        const QString text = toText(kestrine::loadSettings(persistence));
        QVERIFY2(text.contains(expected), qPrintable(text));
    }

    void corruptFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Each row is unreadable as a settings object: cut-off JSON, a JSON array instead of an
        // object, or bytes that are not valid UTF-8.
        QTest::newRow("not JSON") << QByteArray("{\"alias\": ");
        QTest::newRow("plain key text cut off") << QByteArray("{\"key\": \"MIIEsecretKeyBody");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"alias\":\"\xff\"}");
    }

    void corruptFileIsKeptAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        writeFile(prefsPath(dir), content);
        RecordingHooks hooks;
        test::LogRecorder log;
        // The recorder captures the warning logged while the bad file is moved aside.
        auto persistence = initPersistence(dir.path(), hooks.hooks());
        // The warning names the file, never what was in it.
        QVERIFY(!log.text().contains(QStringLiteral("secret")));
        // The log may name the file but must not echo text taken from inside it.
        QVERIFY(!log.text().contains(QStringLiteral("alias")));
        QVERIFY(persistence->isFirstRun());
        // The bad file is renamed with a corrupt- suffix rather than deleted; exactly one such
        // copy must exist, holding the original bytes, while a fresh file with defaults takes its
        // place.
        const auto backups = QDir(dir.path()).entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(readFile(dir.filePath(backups.first())), content);
        QCOMPARE(persistence->store().getInt(prefkeys::version), std::optional<std::int64_t>(1));
    }

    void settersWriteFirstThenPublish()
    {
        QTemporaryDir dir;
        PersistenceService persistence(PreferencesStore::open(prefsPath(dir)));
        SettingsNotifier settings(persistence);
        // Counts Notifier::changed: each setter that changes a value must emit exactly once.
        QSignalSpy changed(&settings, &Notifier::changed);

        settings.setPort(50000);
        settings.setHideDeviceTypes({DeviceType::linux, DeviceType::windows});
        settings.setPrimaryColor(0xff2196f3);
        settings.persistLocale(AppLocale::zhHant);
        settings.setScanIpRange(QStringLiteral("10.0.0.1-9"));
        // Five setters with new values give five notifications; setting the same port again gives
        // none.
        QCOMPARE(changed.count(), 5);
        settings.setPort(50000); // unchanged value: nothing to tell
        QCOMPARE(changed.count(), 5);

        PersistenceService reopened(PreferencesStore::open(prefsPath(dir)));
        // The record read back from a fresh store must equal the notifier's state, which proves
        // each setter wrote to the file.
        QVERIFY(kestrine::loadSettings(reopened) == settings.state());
        // The two hidden device types are stored as one integer, which the test expects to be 24,
        // not as a list.
        QCOMPARE(reopened.get(settings::hideDeviceTypes), 24);
        // AppLocale::zhHant is stored as the hyphenated tag, the form loadSettings accepts.
        QCOMPARE(reopened.store().getString(settings::locale.key), std::optional<QString>(QStringLiteral("zh-Hant")));

        // Setting an optional field to nullopt removes its key from the file instead of storing
        // null.
        settings.setPrimaryColor(std::nullopt);
        settings.setScanIpRange(std::nullopt);
        PersistenceService again(PreferencesStore::open(prefsPath(dir)));
        QVERIFY(!again.store().contains(settings::primaryColor.key));
        QVERIFY(!again.store().contains(settings::scanIpRange.key));
        QVERIFY(!settings.state().primaryColor && !settings.state().scanIpRange);
    }

    void failedWriteKeepsTheRecord()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(folder));
        PersistenceService persistence(PreferencesStore::open(folder + QStringLiteral("/preferences.json")));
        SettingsNotifier settings(persistence);
        // Replace the folder with a file: every further write must fail (even as root).
        QVERIFY(QDir(folder).removeRecursively());
        writeFile(folder, "x");

        // The setter throws PreferencesError and must leave both the notifier's state and the
        // in-memory store at their old values.
        QVERIFY_THROWS_EXCEPTION(PreferencesError, settings.setPort(1234));
        QCOMPARE(settings.state().port, kDefaultPort);
        QVERIFY(!persistence.store().getInt(settings::port.key));
    }

    void writeThatFailsHalfWayLeavesTheFileAsItWas()
    {
        // A write error while the new text goes out (disk full; here: a file size limit of 0)
        // must fail the setter and keep the old file. Qt 6.4's buffered QSaveFile ignored it and
        // replaced the file with an empty one.
        QTemporaryDir dir;
        PreferencesStore store = PreferencesStore::open(prefsPath(dir));
        store.setString(settings::deviceName.key, QStringLiteral("kept"));
        const QByteArray before = readFile(prefsPath(dir));
        bool failed = false;
        {
            // WritesFail stays active only inside this scope, so the reads below it run with
            // writes working again.
            test::WritesFail failing;
            try {
                store.setString(settings::deviceName.key, QStringLiteral("lost"));
            } catch (const PreferencesError &) {
                failed = true;
            }
        }
        QVERIFY(failed);
        // Both the file bytes and the in-memory value must still be "kept" after the failed write.
        QCOMPARE(readFile(prefsPath(dir)), before);
        QCOMPARE(store.getString(settings::deviceName.key), QStringLiteral("kept"));
        QCOMPARE(PreferencesStore::open(prefsPath(dir)).getString(settings::deviceName.key), QStringLiteral("kept"));
    }

    void resetDeletesGalleryAndEmptiesStore()
    {
        QTemporaryDir dir;
        RecordingHooks hooks;
        auto persistence = initPersistence(dir.path(), hooks.hooks());
        const QString gallery = persistence->galleryPath();
        QVERIFY(QDir().mkpath(gallery));
        writeFile(gallery + QStringLiteral("/a.png"), "png");

        // The reset returns true, deletes the default gallery folder with its contents, drops the
        // identity keys and leaves the file holding only the empty object "{}".
        QVERIFY(resetAllData(*persistence, dir.path()));
        QVERIFY(!QFile::exists(gallery));
        QVERIFY(!persistence->store().contains(prefkeys::key));
        QCOMPARE(readFile(prefsPath(dir)), QByteArray("{}"));
    }

    void removableGalleryFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("removable");
        // A folder is removable only if it is absolute and is neither the root nor the home
        // folder, once ".." and trailing slashes are resolved; "/tmp/.." resolves to "/".
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative") << "Gallery" << false;
        QTest::newRow("root") << "/" << false;
        QTest::newRow("root spelled oddly") << "/tmp/.." << false;
        QTest::newRow("home") << QDir::homePath() << false;
        QTest::newRow("home with trailing slash") << QDir::homePath() + QLatin1Char('/') << false;
        // An ordinary folder below home is accepted.
        QTest::newRow("gallery") << QDir::homePath() + QStringLiteral("/.local/share/kestrine/Gallery") << true;
    }

    void removableGalleryFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, removable);
        QCOMPARE(isRemovableGalleryFolder(folder), removable);
    }

    void resetRefusesDangerousFolders_data()
    {
        QTest::addColumn<QString>("galleryPath");
        QTest::newRow("relative") << "Gallery";
        QTest::newRow("home") << "<home>";
    }

    void resetRefusesDangerousFolders()
    {
        QFETCH(QString, galleryPath);
        QTemporaryDir dir;
        // Never aim the guard at the real home: a regression would delete it.
        QTemporaryDir fakeHome;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(fakeHome.path()));
        writeFile(fakeHome.filePath(QStringLiteral("home-file")), "x");
        if (galleryPath == QLatin1String("<home>"))
            galleryPath = fakeHome.path();
        PersistenceService persistence(PreferencesStore::open(prefsPath(dir)));
        persistence.store().setString(settings::galleryPath.key, galleryPath);
        const QString marker = dir.filePath(QStringLiteral("still-here"));
        writeFile(marker, "x");
        const QString cwd = QDir::currentPath();
        // The working folder is switched to dir, so a relative path such as "Gallery" would
        // resolve inside it and a deletion there would take the marker file.
        QDir::setCurrent(dir.path());

        // The reset returns false for a refused folder; both the marker and the home file must
        // survive.
        QVERIFY(!resetAllData(persistence, dir.path()));
        QDir::setCurrent(cwd);
        QVERIFY(QFile::exists(marker));
        QVERIFY(QFile::exists(fakeHome.filePath(QStringLiteral("home-file"))));
        qputenv("HOME", realHome);
        // Even when it refuses to delete, the reset still removes the stored gallery path.
        QVERIFY(!persistence.store().contains(settings::galleryPath.key));
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
