#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace kestrine {

using TextParams = QList<std::pair<QString, QString>>;

// Puts each parameter's value in place of its "{name}" in one pass over the template, so a value
// that itself contains "{code}" (a peer's alias) stays literal. Unknown placeholders stay as
// written.
QString substitute(const QString &pattern, const TextParams &params);

} // namespace kestrine
