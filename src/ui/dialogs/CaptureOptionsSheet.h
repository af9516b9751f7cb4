#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace kestrine {

class SettingsNotifier;
class SnackbarHost;
struct UiContext;

// The two capture settings the capture tab's floating button offers. Each switch writes its
// setting at once; a write that fails leaves the switch where the setting is and says why.
class CaptureOptionsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool includeCursor READ includeCursor NOTIFY changed)
    Q_PROPERTY(bool quickPreview READ quickPreview NOTIFY changed)
public:
    CaptureOptionsModel(SettingsNotifier &settings, SnackbarHost &snackbars, QObject *parent = nullptr);

    bool includeCursor() const { return m_includeCursor; }
    bool quickPreview() const { return m_quickPreview; }

    Q_INVOKABLE void setIncludeCursor(bool value);
    Q_INVOKABLE void setQuickPreview(bool value);

signals:
    // Only when one of these two settings changed.
    void changed();

private:
    void follow();
    template <class Setter> void write(Setter setter);

    SettingsNotifier &m_settings;
    SnackbarHost &m_snackbars;
    bool m_includeCursor;
    bool m_quickPreview;
};

// Shows the sheet until it is closed.
QCoro::Task<> showCaptureOptions(const UiContext &ui);

} // namespace kestrine
