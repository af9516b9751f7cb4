#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrine {

// The program logs at FINE, INFO and WARNING; ALL only opens the root level to everything.
enum class LogLevel : int { All = 0, Fine = 500, Info = 800, Warning = 900 };

QString logLevelName(LogLevel level);

struct LogRecord {
    LogLevel level = LogLevel::Info;
    QString message;
    QString loggerName;
    std::chrono::system_clock::time_point time;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
};

// One printed line per record, then the error and the stack trace on lines of their own.
QString formatLogRecord(const LogRecord &record);

// The root logger: one level and one listener for the whole process, fixed at start-up.
namespace logging {
void setRootLevel(LogLevel level);
LogLevel rootLevel();
using Listener = std::function<void(const LogRecord &)>;
// Replaces the listener; returns the previous one so tests can restore it.
Listener setListener(Listener listener);
void printToStdout(const LogRecord &record);
LogLevel levelFromArgs(const QStringList &args);
} // namespace logging

class Logger {
public:
    explicit constexpr Logger(const char *name) : m_name(name) {}

    void fine(const QString &message) const { log(LogLevel::Fine, message); }
    void info(const QString &message) const { log(LogLevel::Info, message); }
    void warning(const QString &message, const std::optional<QString> &error = std::nullopt) const
    {
        log(LogLevel::Warning, message, error);
    }
    void log(LogLevel level, const QString &message, const std::optional<QString> &error = std::nullopt,
             const std::optional<QString> &stackTrace = std::nullopt) const;
    QString name() const { return QString::fromLatin1(m_name); }

private:
    const char *m_name;
};

namespace loggers {
inline constexpr Logger init{"Init"};
inline constexpr Logger windowWatcher{"WindowWatcher"};
inline constexpr Logger trayHelper{"TrayHelper"};
inline constexpr Logger autoStartHelper{"AutoStartHelper"};
inline constexpr Logger cmdHelper{"CmdHelper"};
inline constexpr Logger fileSaver{"FileSaver"};
inline constexpr Logger server{"Server"};
inline constexpr Logger nearbyDevices{"NearbyDevices"};
inline constexpr Logger multicast{"Multicast"};
inline constexpr Logger network{"Network"};
inline constexpr Logger networkInfo{"NetworkInfo"};
} // namespace loggers

} // namespace kestrine
