#pragma once

#include "i18n/Translations.h"

#include "core/records/Enums.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestrine {

// What exporting needs from the language dialog and the platform; the UI supplies the dialog,
// tests supply fakes.
struct TranslationExportServices {
    // The platform's save-file dialog, opened with only a suggested file name; none when the user
    // cancelled.
    std::function<QCoro::Task<std::optional<QString>>(const QString &suggestedName)> saveFileDialog;
    // Whether the language dialog that started the export is still shown.
    std::function<bool()> isDialogShown;
    std::function<void(const QString &text)> showErrorSnackbar;
    std::function<QByteArray(AppLocale)> readLanguageFile;
    // Creates or replaces the file; throws with the failure's text.
    std::function<void(const QString &path, const QByteArray &bytes)> writeFile;
};

// The real reader and writer; the dialog parts stay for the caller to fill.
TranslationExportServices defaultExportServices();

// "Kestrine (zh-Hant).json"; "en" stands for following the device.
QString suggestedLanguageFileName(const Translations &texts, std::optional<AppLocale> chosen);

// Writes through QSaveFile, so a failed write (a full disk) leaves a file being replaced intact.
void writeFileReplacing(const QString &path, const QByteArray &bytes);

// Saves the chosen locale's shipped language file (English while following the device) where the
// user picks. Cancelling does nothing; a read failure ends the export silently; a write failure
// shows its text, but only while the language dialog is still shown.
QCoro::Task<> exportTranslationFile(TranslationExportServices services, const Translations &texts,
                                    std::optional<AppLocale> chosen);

} // namespace kestrine
