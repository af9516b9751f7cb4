#pragma once

#include "core/records/Records.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

#include <functional>

namespace kestrine {

class NetworkLogNotifier;

// The network log as rows for a ListView. The log notifier publishes a whole new list on every
// line (sliding at 300); this model tells the view only what changed — lines gone from the front,
// lines added at the end — so the view keeps its place and its delegates, and a reader who
// scrolled up stays on the line they read. Anything else (a cleared log) resets the model.
class NetworkLogModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { PrefixRole = Qt::UserRole + 1, TextRole };

    // How a line's time is written ("17:06:07").
    using TimeFormat = std::function<QString(const DateTime &)>;

    NetworkLogModel(NetworkLogNotifier &log, TimeFormat timeFormat, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    // Every line as shown, "[17:06:07] text", joined by line breaks.
    QString text() const;

signals:
    void countChanged();

private:
    struct Row {
        LogEntry entry;
        // "[17:06:07] ", written once per line.
        QString prefix;
    };
    void follow(const QList<LogEntry> &next);
    Row makeRow(const LogEntry &entry) const;

    QPointer<NetworkLogNotifier> m_log;
    TimeFormat m_timeFormat;
    QList<Row> m_rows;
};

// How many lines a log that became `next` lost at its front, when `next` is `previous` without
// those lines and with lines added at its end; -1 when it changed otherwise.
qsizetype droppedFromFront(const QList<LogEntry> &previous, const QList<LogEntry> &next);

} // namespace kestrine
