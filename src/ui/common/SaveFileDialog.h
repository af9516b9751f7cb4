#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

// The desktop's dialog to save a file, opened in the user's documents folder with
// `suggestedName` filled in; it asks before replacing a file. The chosen path, or none when the
// user cancelled.
QCoro::Task<std::optional<QString>> askSaveFilePath(QString suggestedName);

} // namespace kestrine
