#include "ui/common/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace kestrine {

QCoro::Task<std::optional<QString>> askSaveFilePath(QString suggestedName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), folder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedName);
    // Not modal for the event loop: the window keeps drawing while the user chooses.
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QFileDialog::finished);
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

} // namespace kestrine
