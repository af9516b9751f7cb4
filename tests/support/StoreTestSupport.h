#pragma once

// Shared fixtures of the store tests: a preferences file in a temporary folder, a container with
// that persistence, a fixed clock, a log catcher and a way to make the next writes fail.

#include "core/records/Codecs.h"
#include "core/state/Container.h"
#include "core/state/CoreProviders.h"
#include "core/startup/Logging.h"
#include "core/prefs/PersistenceService.h"
#include "core/prefs/PreferencesStore.h"
#include "core/state/Timings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <exception>
#include <optional>
#include <memory>
#include <sys/resource.h>

namespace kestrine::testing {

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

    void open()
    {
        container = std::make_unique<Container>();
        persistence = std::make_shared<PersistenceService>(PreferencesStore::open(prefsPath));
        container->overrideWith(persistenceProvider, persistence);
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

// Collects the log records while alive.
class LogCatcher {
public:
    LogCatcher()
    {
        m_previous = logging::setListener([this](const LogRecord &r) { records.append(r); });
    }
    ~LogCatcher() { logging::setListener(m_previous); }
    QList<LogRecord> records;

private:
    logging::Listener m_previous;
};

namespace detail {
inline QCoro::Task<> awaitVoid(QCoro::Task<> task, std::exception_ptr *error, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
template <class T> QCoro::Task<> awaitValue(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
inline void spin(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
} // namespace detail

// Waits for a task on the event loop and returns its value or rethrows its error
// (QCoro::waitFor of QCoro 0.8 never returns when the task fails).
inline void await(QCoro::Task<> task)
{
    std::exception_ptr error;
    bool done = false;
    auto waiter = detail::awaitVoid(std::move(task), &error, &done);
    detail::spin(done);
    if (error)
        std::rethrow_exception(error);
}
template <class T> T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto waiter = detail::awaitValue<T>(std::move(task), &result, &error, &done);
    detail::spin(done);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline DateTime utc(const char *iso) { return *DateTime::parseIso8601(QString::fromLatin1(iso)); }

} // namespace kestrine::testing
