#include "core/records/Uuid.h"

#include <QRegularExpression>
#include <QUuid>

#include <uuid/uuid.h>

namespace kestrine {

QString newTimeBasedId()
{
    uuid_t id;
    // Without uuidd this reports that the id may not be unique across processes; it is still a
    // valid version-1 id made from the clock and the node, which is all a pairing id needs.
    (void)uuid_generate_time_safe(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return QString::fromLatin1(text).remove(QLatin1Char('-'));
}

QString newRandomId() { return QUuid::createUuid().toString(QUuid::Id128); }

bool isWellFormedId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return pattern.match(text).hasMatch();
}

} // namespace kestrine
