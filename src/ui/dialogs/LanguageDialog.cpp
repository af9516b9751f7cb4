/*
 * Drives the language dialog. The model maps rows to locales, with row 0 meaning follow the
 * device. A chosen row is persisted, applied through the locale settings and followed by a tray
 * menu rebuild, and then the dialog is asked to close. Choosing runs detached so the QML call
 * returns at once; a failure is shown as a snackbar while the model still exists. On desktop the
 * dialog also offers to save the chosen language's translation file to a place the user picks.
 */
#include "ui/dialogs/LanguageDialog.h"

#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"
#include "ui/common/SaveFileDialog.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"

#include "core/desktop/DesktopIntegration.h"
#include "core/startup/Logging.h"
#include "core/startup/Platform.h"
#include "core/state/RunDetached.h"
#include "core/state/CoreProviders.h"
#include "i18n/I18nProviders.h"
#include "i18n/TranslationExport.h"

#include <QDir>
#include <QPointer>

namespace kestrine {

namespace {
constexpr Logger log{"Language"};
}

LanguageChoiceModel::LanguageChoiceModel(Container &container, SnackbarHost &snackbars, QObject *parent)
    : QObject(parent), m_container(container), m_snackbars(snackbars)
{
    // selectedRow reads the settings live, so any settings change just prompts the view to ask
    // again.
    connect(&container.read(settingsProvider), &Notifier::changed, this, &LanguageChoiceModel::selectedRowChanged);
}

int LanguageChoiceModel::selectedRow() const
{
    const std::optional<AppLocale> locale = m_container.read(settingsProvider).state().locale;
    // Example: a locale at enum index 2 is row 3; no stored locale is row 0.
    return locale ? static_cast<int>(enumIndex(*locale)) + 1 : 0;
}

std::optional<AppLocale> LanguageChoiceModel::localeOfRow(int row)
{
    // Row 0 and any row outside 1 to the locale count give none, which means "System".
    if (row <= 0 || row > static_cast<int>(enumCount<AppLocale>()))
        return std::nullopt;
    return static_cast<AppLocale>(row - 1);
}

void LanguageChoiceModel::exportTranslation()
{
    if (m_export)
        m_export();
}

void LanguageChoiceModel::choose(int row)
{
    // Held through a QPointer so the error handler can tell whether the model still exists before
    // it touches the snackbar host.
    runDetached(log, QStringLiteral("Changing the language failed"), [self = QPointer(this), row]() -> QCoro::Task<> {
        try {
            co_await self->chooseRow(row);
        } catch (const std::exception &e) {
            // A preference that cannot be written: the user learns why the language stayed.
            if (self)
                self->m_snackbars.showError(QString::fromUtf8(e.what()));
            // Rethrown so runDetached also receives the failure under its own message.
            throw;
        }
    });
}

QCoro::Task<> LanguageChoiceModel::chooseRow(int row)
{
    // Checked here rather than left to localeOfRow: an out-of-range row would otherwise map to
    // none and switch the app to the device language.
    if (row < 0 || row > static_cast<int>(enumCount<AppLocale>()))
        co_return;
    QPointer<LanguageChoiceModel> self(this);
    // Kept as a local reference because the model may be gone after the awaits below, and its
    // member must not be read then.
    Container &container = m_container;
    const std::optional<AppLocale> locale = localeOfRow(row);
    // Persisted before it is applied, so a failing write throws before the visible language
    // changes.
    container.read(settingsProvider).persistLocale(locale);
    LocaleSettings &locales = container.read(localeSettingsProvider);
    if (locale) {
        co_await locales.setLocale(*locale);
    } else {
        co_await locales.useDeviceLocale();
    }
    try {
        container.read(desktopIntegrationProvider).rebuildTray();
    } catch (const std::exception &e) {
        // The language has changed all the same.
        log.fine(QStringLiteral("The tray menu could not be redrawn: %1").arg(QString::fromUtf8(e.what())));
    }
    if (self)
        emit self->closeRequested();
}

QCoro::Task<> showLanguageDialog(const UiContext &ui)
{
    auto *model = new LanguageChoiceModel(ui.container, ui.snackbars);
    if (isDesktop()) {
        // "Edit Translation": the chosen language's file, saved where the user picks. A failed
        // write is told only while this dialog is still open.
        model->setExport([&ui, dialog = QPointer<LanguageChoiceModel>(model)] {
            TranslationExportServices services = defaultExportServices();
            services.saveFileDialog = [](const QString &suggestedName) {
                // The suggested file name is placed in the user's Documents folder, as resolved by
                // userFolderOrHome.
                return askSaveFilePath(QDir(userFolderOrHome(QStandardPaths::DocumentsLocation)).filePath(suggestedName));
            };
            services.isDialogShown = [dialog] { return !dialog.isNull(); };
            services.showErrorSnackbar = [&ui](const QString &text) { ui.snackbars.showError(text); };
            runDetached(log, QStringLiteral("Exporting the language file failed"),
                        [services, &ui]() -> QCoro::Task<> {
                            // Translations and the stored locale are read when the export runs, so
                            // they follow a language chosen after the dialog opened; a stored
                            // locale of none is passed on as it is.
                            const auto texts = currentTranslations(ui.container);
                            const std::optional<AppLocale> chosen = ui.container.read(settingsProvider).state().locale;
                            co_await exportTranslationFile(services, *texts, chosen);
                        });
        });
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(model));
    co_await ui.dialogs.open(qmlFile(QStringLiteral("Dialogs"), QStringLiteral("LanguageDialog.qml")), properties);
}

} // namespace kestrine
