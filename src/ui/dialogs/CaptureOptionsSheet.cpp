/*
 * Backs the capture options sheet with a model that mirrors two settings fields and writes each
 * switch straight to the settings notifier. The model copies both values when built, then re-reads
 * them on every settings change and signals the view only when either one differs. A write that
 * throws is shown as a snackbar error, and the view is told to read the unchanged values again.
 */
#include "ui/dialogs/CaptureOptionsSheet.h"

#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"

#include "core/state/CoreProviders.h"

namespace kestrine {

CaptureOptionsModel::CaptureOptionsModel(SettingsNotifier &settings, SnackbarHost &snackbars, QObject *parent)
    : QObject(parent), m_settings(settings), m_snackbars(snackbars),
      m_includeCursor(settings.state().includeCursor), m_quickPreview(settings.state().previewCaptures)
{
    connect(&settings, &Notifier::changed, this, &CaptureOptionsModel::follow);
}

void CaptureOptionsModel::follow()
{
    const SettingsState &state = m_settings.state();
    // Changes to any other setting leave both fields equal, so nothing is emitted for them.
    if (state.includeCursor == m_includeCursor && state.previewCaptures == m_quickPreview)
        return;
    m_includeCursor = state.includeCursor;
    m_quickPreview = state.previewCaptures;
    emit changed();
}

template <class Setter> void CaptureOptionsModel::write(Setter setter)
{
    try {
        // The setter runs synchronously, so the callers' by-reference capture of `value` is still
        // valid here.
        setter();
    } catch (const std::exception &e) {
        m_snackbars.showError(QString::fromUtf8(e.what()));
        // The switch flipped itself; show the stored value again.
        emit changed();
    }
}

void CaptureOptionsModel::setIncludeCursor(bool value)
{
    write([&] { m_settings.setIncludeCursor(value); });
}

void CaptureOptionsModel::setQuickPreview(bool value)
{
    write([&] { m_settings.setPreviewCaptures(value); });
}

QCoro::Task<> showCaptureOptions(const UiContext &ui)
{
    // The model gets no parent here; it reaches the QML sheet only through the "model" property.
    auto *model = new CaptureOptionsModel(ui.container.read(settingsProvider), ui.snackbars);
    QVariantMap properties;
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(model));
    co_await ui.dialogs.open(qmlFile(QStringLiteral("Dialogs"), QStringLiteral("CaptureOptionsSheet.qml")), properties);
}

} // namespace kestrine
