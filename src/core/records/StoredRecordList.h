#pragma once

#include "core/records/Codecs.h"
#include "core/startup/Logging.h"

#include <QList>
#include <QStringList>

namespace kestrine {

// A list of records as the preferences keep it: one JSON text per record, in list order. A text
// that does not decode is logged (WARNING on "Init", without its content) and kept as it is, so
// the next save writes it back after the decoded records instead of losing it.
template <class R> struct StoredRecordList {
    QList<R> records;
    QStringList undecodable;
};

template <class R> StoredRecordList<R> decodeStoredList(const QStringList &texts, const QString &what)
{
    StoredRecordList<R> stored;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        try {
            stored.records.append(fromJson<R>(texts.at(i)));
        } catch (const CodecError &e) {
            loggers::init.warning(QStringLiteral("Could not read stored %1 %2; it is kept as stored").arg(what).arg(i),
                                  QString::fromUtf8(e.what()));
            stored.undecodable.append(texts.at(i));
        }
    }
    return stored;
}

template <class R> QStringList encodeStoredList(const QList<R> &records, const QStringList &undecodable)
{
    QStringList texts;
    texts.reserve(records.size() + undecodable.size());
    for (const R &record : records)
        texts.append(toJson(record));
    texts.append(undecodable);
    return texts;
}

} // namespace kestrine
