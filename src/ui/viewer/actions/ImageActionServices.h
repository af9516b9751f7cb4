#pragma once

#include "core/state/Container.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestrine {

// What the image actions ask of the desktop. The program fills in the platform's clipboard copy and
// PNG encoder; tests replace any of them.
struct ImageActionServices {
    // Shows the files to the user's desktop; true when it took them. Throws with a text the user can
    // read when the desktop offers nothing.
    std::function<QCoro::Task<bool>(QStringList paths)> share;
    // The save dialog with `suggestedPath` filled in; it asks before replacing. None when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(const QString &suggestedPath)> saveFileDialog;
    // Opens the URL with the desktop's default program; false when none could be started.
    std::function<bool(const QUrl &url)> openUrl;
    // Puts the image file on the clipboard; false on any failure.
    std::function<QCoro::Task<bool>(QString path)> copyImage;
    // PNG bytes of the picture (runs on a worker thread); empty on failure.
    std::function<QByteArray(const QImage &image)> encodePng;
};

// Sharing on a Linux desktop: the file manager's ShowItems over the session bus (2 s to answer),
// else the folder opened with the desktop's opener; neither → throws.
QCoro::Task<bool> showFilesOnDesktop(QStringList paths);

ImageActionServices defaultImageActionServices();

extern const Provider<ImageActionServices> imageActionServicesProvider;

} // namespace kestrine
