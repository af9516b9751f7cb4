#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;

namespace kestrine {

// Every folder of src/ui is one QML module, `import Kestrine.<Folder>`, compiled into the
// program's resources under this import path.
inline constexpr const char *kQmlImportPath = "qrc:/kestrine/imports";

// A file of a module: qmlFile(u"Dialogs", u"ConfirmDialog.qml").
QUrl qmlFile(const QString &module, const QString &file);

// Chooses the Material style, adds the modules' import path and takes the engine off the
// network (OfflineNetworkAccess.h); before anything is loaded.
void prepareQmlEngine(QQmlEngine &engine);

} // namespace kestrine
