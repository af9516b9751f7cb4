#include "ui/common/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace kestrine {

QString userFolderOrHome(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder;
}

QCoro::Task<std::optional<QString>> askSaveFilePath(QString suggestedPath)
{
    const QFileInfo suggested(suggestedPath);
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), suggested.absolutePath());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggested.fileName());
    // Shown rather than run in a nested event loop, and modal: a second press behind it cannot
    // open another one.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

} // namespace kestrine
