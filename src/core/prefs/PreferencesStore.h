#pragma once

#include "core/records/RecordCodec.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kestrine {

class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key-value store behind the preferences: one JSON object in one file (mode 0600), kept in
// memory and written whole, atomically, on every change. A value of the wrong type reads as
// absent, so one bad entry never stops the program.
class PreferencesStore {
public:
    // Opens the file, creating its folder. A file that cannot be read or parsed is moved aside
    // as "<name>.corrupt-<time>" and the store starts empty.
    static PreferencesStore open(const QString &filePath);

    const QString &filePath() const { return m_filePath; }
    // How many times this store has written its file (tests count the writes of an operation).
    std::uint64_t saveCount() const { return m_saveCount; }

    std::optional<QString> getString(const QString &key) const;
    std::optional<std::int64_t> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    bool contains(const QString &key) const;

    // Each write reaches the file before it returns; on failure nothing changes and it throws.
    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, std::int64_t value);
    void setDouble(const QString &key, double value);
    void setBool(const QString &key, bool value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);
    void clear();

    // Runs `writes` (calls of the setters above) and writes the file once, at the end: all of
    // them reach the file, or, when a write fails or `writes` throws, none does and the store
    // stays as it was. Getters read the old values until then.
    void writeTogether(const std::function<void()> &writes);

private:
    explicit PreferencesStore(QString filePath) : m_filePath(std::move(filePath)) {}
    void write(const QString &key, Json value);
    void commit(Json next);
    void save(const Json &data) const;

    QString m_filePath;
    Json m_data = Json::object();
    // The values being written together, while writeTogether runs.
    std::optional<Json> m_pending;
    mutable std::uint64_t m_saveCount = 0;
};

} // namespace kestrine
