#pragma once

// Shared fixtures of the store tests: a preferences file in a temporary folder, a container with
// that persistence (support/TestContainer.h), a fixed clock and a way to make the next writes fail.

#include "support/TestContainer.h"

#include "core/records/Codecs.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace kestrine::test {

// A temporary application data folder with "preferences.json" and a gallery folder, and a
// container whose persistence reads that file.
struct StoreFixture {
    QTemporaryDir dir;
    QString appData = dir.path();
    QString prefsPath = QDir(appData).filePath(QStringLiteral("preferences.json"));
    QString galleryPath = QDir(appData).filePath(QStringLiteral("Gallery"));
    std::shared_ptr<Clock> clock = std::make_shared<Clock>();
    std::unique_ptr<Container> container;
    std::shared_ptr<PersistenceService> persistence;

    // Writes the stored lists first (as another run would have left them), then opens.
    explicit StoreFixture(const QStringList &devices = {}, const QStringList &galleryItems = {})
    {
        {
            PreferencesStore store = PreferencesStore::open(prefsPath);
            store.setString(settings::galleryPath.key, galleryPath);
            if (!devices.isEmpty())
                store.setStringList(prefkeys::devices, devices);
            if (!galleryItems.isEmpty())
                store.setStringList(prefkeys::galleryItems, galleryItems);
        }
        QDir().mkpath(galleryPath);
        open();
    }

    // A new container on the same file, as a new start would make.
    void open()
    {
        container = std::make_unique<Container>();
        persistence = setUpContainer(*container, prefsPath);
        container->overrideWith(clockProvider, clock);
    }

    std::uint64_t writes() const { return persistence->store().saveCount(); }

    // What a new start would read: a new store opened on the same file.
    QStringList reopened(const QString &key) const
    {
        return PreferencesStore::open(prefsPath).getStringList(key).value_or(QStringList{QStringLiteral("<absent>")});
    }

    QString galleryFile(const QString &name) const { return QDir(galleryPath).filePath(name); }
    void touch(const QString &name, const QByteArray &content = "png") const
    {
        QFile f(galleryFile(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
};

template <class R> QStringList jsonTexts(const QList<R> &records)
{
    QStringList texts;
    for (const auto &r : records)
        texts << toJson(r);
    return texts;
}

// While alive, every write of a regular file by this process fails (RLIMIT_FSIZE of 0, SIGXFSZ
// ignored): the preferences store's atomic save then fails and leaves its file as it was.
class WritesFail {
public:
    WritesFail()
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none{0, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~WritesFail()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    WritesFail(const WritesFail &) = delete;
    WritesFail &operator=(const WritesFail &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

inline DateTime utc(const char *iso) { return *DateTime::parseIso8601(QString::fromLatin1(iso)); }

} // namespace kestrine::test
