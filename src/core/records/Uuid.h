#pragma once

#include <QString>

namespace kestrine {

// Ids are UUID texts without dashes: 32 lower-case hexadecimal digits.
QString newTimeBasedId(); // version 1, for pairing ids
QString newRandomId();    // version 4, for every other id and for upload tokens
bool isWellFormedId(const QString &text);

} // namespace kestrine
