/*
 * Keeps a flat list of QVariantMap rows, each identified by a key role, and shows every role to
 * QML as Qt::UserRole plus its position in the role list. setRows brings the held list in line
 * with a new one in place. Duplicate keys get a suffix, rows whose keys vanished are removed, and
 * the rest are inserted, moved up or updated position by position. Each step is wrapped in the
 * matching begin/end calls or a dataChanged signal, so views keep their delegates.
 */
#include "ui/common/KeyedListModel.h"

#include <QSet>

namespace kestrine {

KeyedListModel::KeyedListModel(QByteArray keyRole, QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent), m_keyRole(std::move(keyRole)), m_roles(std::move(roles))
{
    // When the key role is absent it is placed first, so it maps to Qt::UserRole: key "id" with
    // roles {"name"} gives id = UserRole and name = UserRole + 1.
    if (!m_roles.contains(m_keyRole))
        m_roles.prepend(m_keyRole);
}

int KeyedListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= count() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.at(column)));
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(Qt::UserRole + i, m_roles.at(i));
    return names;
}

int KeyedListModel::indexOf(const QString &key) const
{
    for (int i = 0; i < count(); ++i) {
        if (keyOf(m_rows.at(i)) == key)
            return i;
    }
    return -1;
}

QVariantMap KeyedListModel::get(int row) const { return row >= 0 && row < count() ? m_rows.at(row) : QVariantMap{}; }

void KeyedListModel::setRows(QList<QVariantMap> rows)
{
    const QString keyName = QString::fromLatin1(m_keyRole);
    QSet<QString> wanted;
    for (QVariantMap &row : rows) {
        QString key = keyOf(row);
        // Keys "a", "a", "a" become "a", "a#2", "a#3".
        for (int n = 2; wanted.contains(key); ++n)
            key = keyOf(row) + QLatin1Char('#') + QString::number(n);
        row.insert(keyName, key);
        wanted.insert(key);
    }
    const int before = count();

    // Removes from the end so the indices still to visit do not shift.
    for (int i = count() - 1; i >= 0; --i) {
        if (wanted.contains(keyOf(m_rows.at(i))))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < rows.size(); ++i) {
        const QString key = keyOf(rows.at(i));
        int at = -1;
        // Rows above i already match the target, so the search starts at i.
        for (int j = i; j < count(); ++j) {
            if (keyOf(m_rows.at(j)) == key) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, rows.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            // Moving up: the destination is the row it lands on.
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        // Only roles whose values differ are reported, and a row with no changes emits nothing.
        QList<int> changed;
        for (int r = 0; r < m_roles.size(); ++r) {
            const QString name = QString::fromLatin1(m_roles.at(r));
            if (m_rows.at(i).value(name) != rows.at(i).value(name))
                changed << Qt::UserRole + r;
        }
        if (!changed.isEmpty()) {
            m_rows[i] = rows.at(i);
            emit dataChanged(index(i), index(i), changed);
        }
    }
    if (count() != before)
        emit countChanged();
}

void KeyedListModel::moveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return;
    // beginMoveRows names the row before which the moved row lands, counted before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_rows.move(from, to);
    endMoveRows();
}

} // namespace kestrine
