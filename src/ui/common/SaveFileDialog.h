#pragma once

#include <QStandardPaths>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

// The user's folder of that kind (pictures, documents), or the home folder when the desktop has
// none or it does not exist.
QString userFolderOrHome(QStandardPaths::StandardLocation location);

// The desktop's dialog to save a file, opened at `suggestedPath` (a folder and a file name filled
// in); it asks before replacing a file. The chosen path, or none when the user cancelled. The
// window keeps drawing meanwhile, but takes no input: the page that asked may be gone when this
// answers.
QCoro::Task<std::optional<QString>> askSaveFilePath(QString suggestedPath);

} // namespace kestrine
