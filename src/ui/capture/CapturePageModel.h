#pragma once

#include "core/state/Container.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>

#include <optional>

namespace kestrine {

class KeyedListModel;
struct UiContext;

// The capture mode the selector shows: one for the whole process, so a rebuilt page keeps it. It
// starts from the stored setting; only the selector changes it (and the page then stores it).
struct SelectedCaptureMode {
    std::int64_t mode = 0;
};
extern const Provider<SelectedCaptureMode> selectedCaptureModeProvider;

// The capture tab: the devices that can be captured as cards (paired first), the mode selector,
// the scan and the device-type filter, this device's own card, the hidden section, and the
// progress of a picture coming back from a device.
class CapturePageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int captureMode READ captureMode NOTIFY captureModeChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY devicesChanged)
    // DeviceType indexes the filter hides.
    Q_PROPERTY(QVariantList hiddenTypes READ hiddenTypes NOTIFY devicesChanged)
    // DeviceType indexes the filter offers, in order; This Device (6) after a divider.
    Q_PROPERTY(QVariantList filterTypes READ filterTypes CONSTANT)
    // Rows: fingerprint (the key), label, modelText, ip, deviceType, monitor (-1: none),
    // progress (-1: none).
    Q_PROPERTY(QObject *shownDevices READ shownDevices CONSTANT)
    Q_PROPERTY(QObject *hiddenDevices READ hiddenDevices CONSTANT)
    Q_PROPERTY(bool showIllustration READ showIllustration NOTIFY devicesChanged)
    // This device's card: among the shown cards, in the hidden section, or nowhere (not a desktop).
    Q_PROPERTY(bool thisDeviceShown READ thisDeviceShown NOTIFY devicesChanged)
    Q_PROPERTY(bool thisDeviceInHidden READ thisDeviceInHidden NOTIFY devicesChanged)
    Q_PROPERTY(QString thisDeviceAddress READ thisDeviceAddress NOTIFY thisDeviceChanged)
    Q_PROPERTY(QString thisDeviceModel READ thisDeviceModel CONSTANT)
    Q_PROPERTY(int thisDeviceMonitor READ thisDeviceMonitor NOTIFY thisDeviceChanged)
    Q_PROPERTY(bool capturingThisDevice READ capturingThisDevice NOTIFY thisDeviceChanged)
public:
    explicit CapturePageModel(const UiContext &ui, QObject *parent = nullptr);
    ~CapturePageModel() override;

    int captureMode() const { return static_cast<int>(m_mode); }
    bool scanning() const;
    QVariantList hiddenTypes() const;
    QVariantList filterTypes() const;
    QObject *shownDevices() const;
    QObject *hiddenDevices() const;
    KeyedListModel &shownList() const { return *m_shown; }
    KeyedListModel &hiddenList() const { return *m_hidden; }
    bool showIllustration() const;
    bool thisDeviceShown() const;
    bool thisDeviceInHidden() const;
    QString thisDeviceAddress() const;
    QString thisDeviceModel() const;
    int thisDeviceMonitor() const;
    bool capturingThisDevice() const { return m_capturingThisDevice; }

    // After the page's first frame: the nearby devices are checked again, and the selector's
    // mode becomes the stored one.
    Q_INVOKABLE void pageShown();
    Q_INVOKABLE void selectCaptureMode(int mode);
    // The Refresh button and the pull: the list is emptied and a full scan fills it again.
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void toggleDeviceType(int type);
    // A card by its fingerprint: a capture of that device, or its next monitor.
    Q_INVOKABLE void capture(const QString &fingerprint);
    Q_INVOKABLE void nextMonitorOf(const QString &fingerprint);
    Q_INVOKABLE void captureThisDevice();
    Q_INVOKABLE void nextThisDeviceMonitor();
    Q_INVOKABLE void openHelp();

signals:
    void captureModeChanged();
    void devicesChanged();
    void thisDeviceChanged();

private:
    void refresh();
    void scheduleProgress();
    bool thisDeviceHidden() const;
    std::optional<std::int64_t> monitorCount() const;
    void setCapturingThisDevice(bool value);

    const UiContext &m_ui;
    std::int64_t m_mode;
    KeyedListModel *m_shown;
    KeyedListModel *m_hidden;
    std::optional<int> m_thisDeviceMonitor;
    bool m_capturingThisDevice = false;
    // Progress arrives many times a second; the cards follow at most every 100 ms.
    QTimer m_progressTimer;
};

} // namespace kestrine
