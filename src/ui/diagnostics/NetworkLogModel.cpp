/*
 * Presents the network log as a list model in which each row holds its entry and a "[time] "
 * prefix, formatted once. On every log change, follow compares the old entries with the new ones.
 * If the new list is the old one with lines gone from the front and lines added at the end, only
 * those rows are removed and inserted; otherwise the whole model is reset. text() joins the same
 * lines for copying.
 */
#include "ui/diagnostics/NetworkLogModel.h"

#include "network/NetworkLog.h"

#include <QStringList>

#include <algorithm>

namespace kestrine {

// Returns how many leading entries of previous must go for the rest to be a prefix of next, or -1
// when no cut works. Example: previous [a,b,c], next [b,c,d]: a cut of 0 compares a,b,c with b,c,d
// and fails, and a cut of 1 matches, so it returns 1.
qsizetype droppedFromFront(const QList<LogEntry> &previous, const QList<LogEntry> &next)
{
    // A log keeps at most a few hundred lines, so trying every cut is cheap; usually the first
    // cut that lines up with the new first line is the one.
    for (qsizetype dropped = 0; dropped <= previous.size(); ++dropped) {
        const qsizetype kept = previous.size() - dropped;
        if (kept > next.size())
            continue;
        if (std::equal(previous.begin() + dropped, previous.end(), next.begin()))
            return kept == 0 && !previous.isEmpty() && !next.isEmpty() ? -1 : dropped;
    }
    return -1;
}

NetworkLogModel::NetworkLogModel(NetworkLogNotifier &log, TimeFormat timeFormat, QObject *parent)
    : QAbstractListModel(parent), m_log(&log), m_timeFormat(std::move(timeFormat))
{
    for (const LogEntry &entry : log.state())
        m_rows.append(makeRow(entry));
    connect(&log, &Notifier::changed, this, [this] {
        if (m_log)
            follow(m_log->state());
    });
}

NetworkLogModel::Row NetworkLogModel::makeRow(const LogEntry &entry) const
{
    // The prefix is made once per row, so an existing row keeps the time text it was given.
    return Row{entry, QStringLiteral("[") + m_timeFormat(entry.timestamp) + QStringLiteral("] ")};
}

void NetworkLogModel::follow(const QList<LogEntry> &next)
{
    QList<LogEntry> previous;
    previous.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        previous.append(row.entry);

    const qsizetype dropped = droppedFromFront(previous, next);
    if (dropped < 0) {
        beginResetModel();
        m_rows.clear();
        for (const LogEntry &entry : next)
            m_rows.append(makeRow(entry));
        endResetModel();
        // After a reset countChanged is emitted even when the row count happens to be the same.
        emit countChanged();
        return;
    }
    if (dropped > 0) {
        // Removal happens before insertion, so each pair of begin and end calls uses row numbers
        // valid for the model at that step.
        beginRemoveRows({}, 0, static_cast<int>(dropped - 1));
        m_rows.remove(0, dropped);
        endRemoveRows();
    }
    const qsizetype kept = m_rows.size();
    if (next.size() > kept) {
        beginInsertRows({}, static_cast<int>(kept), static_cast<int>(next.size() - 1));
        for (qsizetype i = kept; i < next.size(); ++i)
            m_rows.append(makeRow(next[i]));
        endInsertRows();
    }
    // A next equal to previous changes no rows and emits nothing.
    if (dropped > 0 || next.size() > kept)
        emit countChanged();
}

int NetworkLogModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant NetworkLogModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case PrefixRole:
        return row.prefix;
    case TextRole:
    // The display role gives the entry's text without its time prefix.
    case Qt::DisplayRole:
        return row.entry.log;
    default:
        return {};
    }
}

QHash<int, QByteArray> NetworkLogModel::roleNames() const
{
    return {{PrefixRole, "prefix"}, {TextRole, "text"}};
}

QString NetworkLogModel::text() const
{
    QStringList lines;
    lines.reserve(m_rows.size());
    for (const Row &row : m_rows)
        lines.append(row.prefix + row.entry.log);
    return lines.join(QLatin1Char('\n'));
}

} // namespace kestrine
