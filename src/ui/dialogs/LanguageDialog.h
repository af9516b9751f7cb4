#pragma once

#include "core/records/Enums.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestrine {

class Container;
class SnackbarHost;
struct UiContext;

// The language choice: row 0 is "System" (no chosen locale, follow the device), rows 1… the
// locales in their enum order. The row names come from the translation provider's languages.
class LanguageChoiceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectedRowChanged)
    // The export of the current language file is offered once the program supplies it.
    Q_PROPERTY(bool canExport READ canExport CONSTANT)
public:
    LanguageChoiceModel(Container &container, SnackbarHost &snackbars, QObject *parent = nullptr);

    int selectedRow() const;

    // Stores the choice, applies it, redraws the tray menu (a failure there is ignored), then
    // asks the dialog to close when it is still there.
    Q_INVOKABLE void choose(int row);
    QCoro::Task<> chooseRow(int row);

    static std::optional<AppLocale> localeOfRow(int row);

    void setExport(std::function<void()> exportTranslation) { m_export = std::move(exportTranslation); }
    bool canExport() const { return static_cast<bool>(m_export); }
    Q_INVOKABLE void exportTranslation();

signals:
    void selectedRowChanged();
    void closeRequested();

private:
    Container &m_container;
    SnackbarHost &m_snackbars;
    std::function<void()> m_export;
};

QCoro::Task<> showLanguageDialog(const UiContext &ui);

} // namespace kestrine
