#pragma once

// Records every log record while it lives; with a level, the root level is opened to it for that
// time (LogLevel::All to see FINE lines too).

#include "core/startup/Logging.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace kestrine::test {

class LogRecorder {
public:
    explicit LogRecorder(std::optional<LogLevel> rootLevel = std::nullopt)
        : m_previousLevel(logging::rootLevel()),
          m_previous(logging::setListener([this](const LogRecord &record) { m_records.append(record); }))
    {
        if (rootLevel)
            logging::setRootLevel(*rootLevel);
    }
    ~LogRecorder()
    {
        logging::setListener(m_previous);
        logging::setRootLevel(m_previousLevel);
    }
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;

    const QList<LogRecord> &records() const { return m_records; }
    void clear() { m_records.clear(); }

    // The messages of one logger, in order.
    QStringList messagesOf(const QString &loggerName) const
    {
        QStringList messages;
        for (const LogRecord &record : m_records) {
            if (record.loggerName == loggerName)
                messages << record.message;
        }
        return messages;
    }

    // The messages, in order: every one, or those of one level.
    QStringList messages(std::optional<LogLevel> level = std::nullopt) const
    {
        QStringList messages;
        for (const LogRecord &record : m_records) {
            if (!level || record.level == *level)
                messages << record.message;
        }
        return messages;
    }

    int count(LogLevel level) const
    {
        int n = 0;
        for (const LogRecord &record : m_records)
            n += record.level == level ? 1 : 0;
        return n;
    }

    // Every printed line of every record, as formatLogRecord prints it.
    QString text() const
    {
        QStringList lines;
        for (const LogRecord &record : m_records)
            lines << formatLogRecord(record);
        return lines.join(QLatin1Char('\n'));
    }

private:
    LogLevel m_previousLevel;
    logging::Listener m_previous;
    QList<LogRecord> m_records;
};

} // namespace kestrine::test
