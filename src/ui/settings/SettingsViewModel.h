#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kestrine {

class SettingsNotifier;
struct UiContext;

// The settings page: every setting of the settings record, one row each. Rows write through the
// settings setters at once; a write the preferences refuse shows its error and the row keeps the
// stored value. The device name and the network settings restart the server and scan again.
class SettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    // The chosen language's own name ("" while its texts load); followsSystem when none is chosen.
    Q_PROPERTY(bool followsSystemLanguage READ followsSystemLanguage NOTIFY changed)
    Q_PROPERTY(QString languageName READ languageName NOTIFY changed)
    // "system", "light" or "dark".
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(bool dynamicColor READ dynamicColor NOTIFY changed)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY changed)
    Q_PROPERTY(bool autostart READ autostart NOTIFY changed)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY changed)
    // Without a tray closing the window quits, so keeping it running cannot be chosen.
    Q_PROPERTY(bool trayAvailable READ trayAvailable CONSTANT)
    Q_PROPERTY(bool saveRemoteCaptures READ saveRemoteCaptures NOTIFY changed)
    Q_PROPERTY(bool includeCursor READ includeCursor NOTIFY changed)
    Q_PROPERTY(bool previewCaptures READ previewCaptures NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString port READ port NOTIFY changed)
    Q_PROPERTY(bool hideUnpaired READ hideUnpaired NOTIFY changed)
    Q_PROPERTY(bool blockUnpaired READ blockUnpaired NOTIFY changed)
public:
    explicit SettingsViewModel(const UiContext &ui, QObject *parent = nullptr);

    const UiContext &ui() const { return m_ui; }

    bool desktop() const;
    bool followsSystemLanguage() const;
    QString languageName() const;
    QString themeMode() const;
    bool dynamicColor() const;
    QColor primaryColor() const;
    bool autostart() const;
    bool closeToTray() const;
    bool trayAvailable() const { return m_trayAvailable; }
    bool saveRemoteCaptures() const;
    bool includeCursor() const;
    bool previewCaptures() const;
    QString deviceName() const;
    QString port() const;
    bool hideUnpaired() const;
    bool blockUnpaired() const;

    Q_INVOKABLE void setAutostart(bool value);
    Q_INVOKABLE void setCloseToTray(bool value);
    Q_INVOKABLE void setSaveRemoteCaptures(bool value);
    Q_INVOKABLE void setIncludeCursor(bool value);
    Q_INVOKABLE void setPreviewCaptures(bool value);
    Q_INVOKABLE void setHideUnpaired(bool value);
    Q_INVOKABLE void setBlockUnpaired(bool value);

    Q_INVOKABLE void chooseLanguage();
    Q_INVOKABLE void chooseTheme();
    Q_INVOKABLE void choosePrimaryColor();
    Q_INVOKABLE void editDeviceName();
    Q_INVOKABLE void editNetworkSettings();
    Q_INVOKABLE void openNetworkLog();

    // Writes one setting; a refused write is shown and the page draws the stored value again.
    bool write(const std::function<void(SettingsNotifier &)> &setter);

signals:
    void changed();

private:
    const UiContext &m_ui;
    bool m_trayAvailable = true;
};

// The flows behind the rows, each a coroutine that outlives its page if it must and shows
// nothing once the page is gone.
QCoro::Task<> switchAutostart(QPointer<SettingsViewModel> page, bool value);
QCoro::Task<> chooseTheme(QPointer<SettingsViewModel> page);
QCoro::Task<> editDeviceName(QPointer<SettingsViewModel> page);
// The network settings dialog; saved, the server restarts on the new port and, a moment later,
// the multicast listener.
QCoro::Task<> editNetworkSettings(QPointer<SettingsViewModel> page);
// On the first start, in a language nobody reviewed: the notice, and the language dialog when
// the user agrees. Clears the first-start flag, so it is shown once.
QCoro::Task<> offerTranslationNotice(QPointer<SettingsViewModel> page);

} // namespace kestrine
