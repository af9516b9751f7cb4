/*
 * Backs the primary colour dialog with a model that writes every pick to the settings immediately.
 * The model reads the stored colour once, at construction, as m_initial; m_current tracks the last
 * write that succeeded. Every action goes through apply. apply stores the colour, updates
 * m_current only if the store succeeds, and always emits changed so QML redraws. An empty optional
 * means dynamic colour. showPrimaryColorDialog builds a model and passes it to the QML dialog as
 * its "model" property.
 */
#include "ui/settings/PrimaryColorDialog.h"

#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"

#include "core/state/CoreProviders.h"

namespace kestrine {

const QList<std::int64_t> &primaryColorSwatches()
{
    // A function-local static is built on the first call and shared by every later call.
    static const QList<std::int64_t> swatches{
        0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3, 0xFF03A9F4,
        0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39, 0xFFFFEB3B, 0xFFFFC107,
        0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF9E9E9E, 0xFF607D8B,
    };
    return swatches;
}

PrimaryColorModel::PrimaryColorModel(const UiContext &ui, QObject *parent)
    : QObject(parent), m_ui(ui), m_initial(ui.container.read(settingsProvider).state().primaryColor),
      m_current(m_initial)
{
}

int PrimaryColorModel::selectedIndex() const
{
    // indexOf gives -1 for a colour that is not in the list, and dynamic also gives -1.
    return m_current ? static_cast<int>(primaryColorSwatches().indexOf(*m_current)) : -1;
}

QVariantList PrimaryColorModel::swatches() const
{
    // QML's int cannot hold 0xFFE91E63, and a colour's text loses its alpha: hand over colours.
    QVariantList colors;
    for (std::int64_t argb : primaryColorSwatches())
        colors.append(QColor::fromRgba(static_cast<QRgb>(argb)));
    return colors;
}

// Switching dynamic on stores no colour. Switching it off stores kDefaultCustomColor, not the last
// swatch that was chosen.
void PrimaryColorModel::setDynamic(bool on) { apply(on ? std::nullopt : std::optional<std::int64_t>(kDefaultCustomColor)); }

void PrimaryColorModel::choose(int index)
{
    // An index outside the list is ignored silently, and no changed signal is emitted.
    if (index >= 0 && index < primaryColorSwatches().size())
        apply(primaryColorSwatches()[index]);
}

// Cancel stores m_initial again and accept stores m_current again. Both go through apply, so a
// refused write is reported here too.
void PrimaryColorModel::cancel() { apply(m_initial); }
void PrimaryColorModel::accept() { apply(m_current); }

void PrimaryColorModel::apply(std::optional<std::int64_t> color)
{
    try {
        m_ui.container.read(settingsProvider).setPrimaryColor(color);
        // Runs only if the store did not throw, so m_current never holds a colour the settings
        // refused.
        m_current = color;
    } catch (const PreferencesError &e) {
        m_ui.snackbars.showError(QString::fromUtf8(e.what()));
    }
    // Also after a refused write: the switch and the swatches draw the colour that is stored.
    emit changed();
}

QCoro::Task<> showPrimaryColorDialog(const UiContext &ui)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(new PrimaryColorModel(ui)));
    co_await ui.dialogs.open(qmlFile(QStringLiteral("Settings"), QStringLiteral("PrimaryColorDialog.qml")), properties);
}

} // namespace kestrine
