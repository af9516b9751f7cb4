#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QVariantMap>

namespace kestrine {

// A list for QML whose rows are maps with one key field. A new list reaches the view as the row
// removals, moves, insertions and changed roles that turn the old list into it, never as a reset:
// a delegate lives as long as its row (a drag, a focused tile, a running animation survive a
// scan replacing the list). Each row map holds every role; the key is one of them.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    KeyedListModel(QByteArray keyRole, QByteArrayList roles, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    // The row with this key, or -1.
    Q_INVOKABLE int indexOf(const QString &key) const;
    Q_INVOKABLE QVariantMap get(int row) const;

    // Makes the list equal to `rows`. Rows with a key seen before in the same list get a suffix,
    // so each key stays unique.
    void setRows(QList<QVariantMap> rows);
    // Moves one row as a user's drag does, without a new list.
    void moveRow(int from, int to);

signals:
    void countChanged();

private:
    QString keyOf(const QVariantMap &row) const { return row.value(QString::fromLatin1(m_keyRole)).toString(); }

    QByteArray m_keyRole;
    QByteArrayList m_roles;
    QList<QVariantMap> m_rows;
};

} // namespace kestrine
