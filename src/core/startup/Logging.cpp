/*
 * Holds the process-wide root level and listener, and turns log records into text lines.
 * Logger::log drops records below the root level, and drops every record when no listener is set.
 * It stamps the rest with the current wall-clock time and hands them to the listener, which by
 * default formats each record and writes it to standard output.
 */
#include "core/startup/Logging.h"

#include <QStringList>

#include <ctime>
#include <cstdio>

namespace kestrine {

namespace {
// Info until setRootLevel changes it, so FINE records are dropped by default.
LogLevel g_rootLevel = LogLevel::Info;
logging::Listener g_listener = logging::printToStdout;
} // namespace

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::All: return QStringLiteral("ALL");
    case LogLevel::Fine: return QStringLiteral("FINE");
    case LogLevel::Info: return QStringLiteral("INFO");
    case LogLevel::Warning: return QStringLiteral("WARNING");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("LEVEL");
}

QString formatLogRecord(const LogRecord &record)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(record.time.time_since_epoch()).count();
    auto seconds = static_cast<std::time_t>(sinceEpoch / 1'000'000);
    auto micros = sinceEpoch % 1'000'000;
    // Times before the epoch give a negative remainder, so a second is borrowed to keep micros in
    // 0..999999. For example, -1500 µs becomes second -1 and 998500 µs.
    if (micros < 0) {
        micros += 1'000'000;
        --seconds;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(micros / 1000));
    QString line = QString::fromLatin1(stamp);
    // Sub-millisecond digits are added only when they are non-zero: 345678 µs prints .345678,
    // while 345000 µs prints .345.
    if (micros % 1000 != 0)
        line += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    // The bracketed level is right-aligned to nine characters, the width of [WARNING], so messages
    // start in one column.
    line += QLatin1Char(' ') + (QLatin1Char('[') + logLevelName(record.level) + QLatin1Char(']')).rightJustified(9, QLatin1Char(' '));
    line += QStringLiteral(" [") + record.loggerName + QStringLiteral("] ") + record.message;
    if (record.error)
        line += QLatin1Char('\n') + *record.error;
    if (record.stackTrace)
        line += QLatin1Char('\n') + *record.stackTrace;
    return line;
}

namespace logging {

void setRootLevel(LogLevel level) { g_rootLevel = level; }
LogLevel rootLevel() { return g_rootLevel; }

Listener setListener(Listener listener)
{
    std::swap(g_listener, listener);
    return listener;
}

void printToStdout(const LogRecord &record)
{
    const QByteArray text = formatLogRecord(record).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

LogLevel levelFromArgs(const QStringList &args)
{
    return args.contains(QStringLiteral("-v")) || args.contains(QStringLiteral("--verbose")) ? LogLevel::All
                                                                                             : LogLevel::Info;
}

} // namespace logging

void Logger::log(LogLevel level, const QString &message, const std::optional<QString> &error,
                 const std::optional<QString> &stackTrace) const
{
    // Levels compare by their numbers, so ALL (0) lets every record through and WARNING keeps only
    // warnings.
    if (static_cast<int>(level) < static_cast<int>(g_rootLevel) || !g_listener)
        return;
    g_listener(LogRecord{level, message, name(), std::chrono::system_clock::now(), error, stackTrace});
}

} // namespace kestrine
