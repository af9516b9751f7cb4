/*
 * Runs one export. It reads the shipped file for the chosen locale, asks the dialog for a path
 * using a name built from the app title and the locale tag, and writes the bytes through
 * QSaveFile. The read comes before the dialog, so a file that cannot be read never opens one.
 */
#include "TranslationExport.h"

#include "LanguageFiles.h"

#include <QSaveFile>

#include <stdexcept>

namespace kestrine {

TranslationExportServices defaultExportServices()
{
    TranslationExportServices services;
    services.readLanguageFile = [](AppLocale locale) { return kestrine::readLanguageFile(locale); };
    services.writeFile = writeFileReplacing;
    return services;
}

QString suggestedLanguageFileName(const Translations &texts, std::optional<AppLocale> chosen)
{
    // Without a choice (following the device), the tag is en's.
    return QStringLiteral("%1 (%2).json").arg(texts.appTitle(), localeTag(chosen.value_or(AppLocale::en)));
}

void writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered: Qt 6.4's commit() renames the file into place even when flushing its buffer
    // failed (EFBIG, ENOSPC), so a write must fail where it happens.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

QCoro::Task<> exportTranslationFile(TranslationExportServices services, const Translations &texts,
                                    std::optional<AppLocale> chosen)
{
    const AppLocale locale = chosen.value_or(AppLocale::en);
    const QString suggested = suggestedLanguageFileName(texts, chosen);
    QByteArray bytes;
    try {
        bytes = services.readLanguageFile(locale);
    } catch (const std::exception &) {
        co_return;
    }
    const std::optional<QString> path = co_await services.saveFileDialog(suggested);
    if (!path)
        co_return;
    try {
        services.writeFile(*path, bytes);
    } catch (const std::exception &e) {
        // The message is dropped when the language dialog was closed while the save dialog or the
        // write was running.
        if (services.isDialogShown())
            services.showErrorSnackbar(QString::fromUtf8(e.what()));
    }
}

} // namespace kestrine
