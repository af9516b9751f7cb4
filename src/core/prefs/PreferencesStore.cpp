/*
 * Keeps the preferences as one JSON object in memory and writes the whole object to the file on
 * every change. open loads the file, or moves an unreadable one aside and starts empty. Each
 * setter builds a changed copy and hands it to commit. commit either saves the copy and only then
 * makes it current, or, while writeTogether runs, parks it in m_pending so that the batch is saved
 * once at its end. Getters only ever read m_data, so pending values stay invisible until the batch
 * is saved.
 */
#include "core/prefs/PreferencesStore.h"

#include "core/startup/Logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrine {

namespace {

// Applied to every save, so the file is readable and writable by its owner only.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The backup name adds a UTC time to the millisecond (17 digits) after ".corrupt-". Throwing when
// the rename fails keeps the next save, which writes the whole file, from overwriting the
// unreadable file.
void moveAside(const QString &path, const QString &why)
{
    const QString backup =
        path + QStringLiteral(".corrupt-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    const bool moved = QFile::rename(path, backup);
    loggers::init.warning(moved ? QStringLiteral("Preferences could not be read and were moved to %1").arg(backup)
                                : QStringLiteral("Preferences could not be read and could not be moved aside"),
                          why);
    if (!moved)
        throw PreferencesError("preferences store failed to initialize: unreadable file " + path.toStdString());
}

} // namespace

PreferencesStore PreferencesStore::open(const QString &filePath)
{
    PreferencesStore store(filePath);
    // mkpath also succeeds when the folder already exists; a failure here throws before any read.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        throw PreferencesError("preferences store failed to initialize: cannot create folder for " +
                               filePath.toStdString());
    QFile file(filePath);
    // A missing file gives an empty store, and no file is written until the first setter runs.
    if (!file.exists())
        return store;
    if (!file.open(QIODevice::ReadOnly)) {
        moveAside(filePath, file.errorString());
        return store;
    }
    const QByteArray content = file.readAll();
    file.close();
    try {
        // Only a top-level JSON object is accepted; a valid array or number is moved aside like
        // broken text.
        Json data = parseJson(std::string_view(content.constData(), static_cast<size_t>(content.size())));
        if (!data.is_object())
            throw CodecError("the file does not hold a JSON object");
        // m_data is replaced only on success; on every other path it stays the empty object set by
        // the member initialiser.
        store.m_data = std::move(data);
    } catch (const CodecError &) {
        // The parser's message quotes the bytes it stopped at, which may be key material.
        moveAside(filePath, QStringLiteral("the file is not a JSON object"));
    }
    return store;
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    const auto it = m_data.find(key.toStdString());
    if (it == m_data.end() || !it->is_string())
        return std::nullopt;
    return qstr(it->get_ref<const std::string &>());
}

std::optional<std::int64_t> PreferencesStore::getInt(const QString &key) const
{
    const auto it = m_data.find(key.toStdString());
    if (it == m_data.end() || !it->is_number_integer())
        return std::nullopt;
    // A non-negative integer above INT64_MAX, such as 2^63, reads as absent instead of wrapping to
    // a negative number.
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return it->get<std::int64_t>();
}

std::optional<double> PreferencesStore::getDouble(const QString &key) const
{
    const auto it = m_data.find(key.toStdString());
    if (it == m_data.end() || !it->is_number())
        return std::nullopt;
    // Integers are accepted too and converted, so 3 reads as 3.0.
    return it->get<double>();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    const auto it = m_data.find(key.toStdString());
    if (it == m_data.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString &key) const
{
    const auto it = m_data.find(key.toStdString());
    if (it == m_data.end() || !it->is_array())
        return std::nullopt;
    QStringList list;
    for (const auto &e : *it) {
        // One element that is not a string makes the whole list absent: ["a", 1] reads as nullopt,
        // not ["a"].
        if (!e.is_string())
            return std::nullopt;
        list << qstr(e.get_ref<const std::string &>());
    }
    return list;
}

// Presence only, whatever the type, so a key can be contained while every getter returns nullopt
// for it.
bool PreferencesStore::contains(const QString &key) const { return m_data.contains(key.toStdString()); }

void PreferencesStore::setString(const QString &key, const QString &value) { write(key, value.toStdString()); }
void PreferencesStore::setInt(const QString &key, std::int64_t value) { write(key, value); }
void PreferencesStore::setDouble(const QString &key, double value) { write(key, value); }
void PreferencesStore::setBool(const QString &key, bool value) { write(key, value); }

void PreferencesStore::setStringList(const QString &key, const QStringList &value)
{
    Json array = Json::array();
    for (const auto &s : value)
        array.push_back(s.toStdString());
    write(key, std::move(array));
}

void PreferencesStore::remove(const QString &key)
{
    // Starts from the batch in progress if there is one, otherwise from a copy, so m_data stays
    // untouched until the save succeeds. Erasing an absent key changes nothing, but the object is
    // still committed and saved.
    Json next = m_pending ? std::move(*m_pending) : m_data;
    next.erase(key.toStdString());
    commit(std::move(next));
}

// Inside writeTogether the empty object becomes the pending batch; later writes in the same batch
// start from it.
void PreferencesStore::clear() { commit(Json::object()); }

void PreferencesStore::write(const QString &key, Json value)
{
    Json next = m_pending ? std::move(*m_pending) : m_data;
    next[key.toStdString()] = std::move(value);
    commit(std::move(next));
}

// Saving before assigning is what makes a failed write leave the store as it was.
void PreferencesStore::commit(Json next)
{
    if (m_pending) {
        m_pending = std::move(next);
        return;
    }
    save(next);
    m_data = std::move(next);
}

void PreferencesStore::writeTogether(const std::function<void()> &writes)
{
    // A nested call joins the outer batch, and the outer call does the single save.
    if (m_pending) {
        writes();
        return;
    }
    m_pending = m_data;
    try {
        writes();
    } catch (...) {
        // Drops the batch so that the store and any later writeTogether start again from m_data.
        m_pending.reset();
        throw;
    }
    // m_pending is emptied before saving, so a failed save leaves no batch behind and m_data keeps
    // the old values.
    Json next = std::move(*m_pending);
    m_pending.reset();
    save(next);
    m_data = std::move(next);
}

void PreferencesStore::save(const Json &data) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failure
    // never leaves a half-written file.
    QSaveFile file(m_filePath);
    // Unbuffered: Qt 6.4's commit() ignores an error of flushing its buffer (disk full, file too
    // large) and then replaces the file with an empty one; written directly, the error is seen.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw PreferencesError("cannot write preferences: " + file.errorString().toStdString());
    // Set before any content is written.
    file.setPermissions(kOwnerOnly);
    const std::string text = dumpJson(data);
    // A short write or a failed commit throws; a QSaveFile destroyed without a successful commit
    // discards its temporary file.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit())
        throw PreferencesError("cannot write preferences: " + file.errorString().toStdString());
    // Counts successful saves only; a batch of several setters counts once.
    ++m_saveCount;
}

} // namespace kestrine
