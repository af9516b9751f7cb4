#pragma once

#include "core/startup/Startup.h"

#include <QDateTime>
#include <QPointer>
#include <QQuickWindow>

#include <memory>

#include "ui/shell/UiShell.h"

namespace kestrine {

class DesktopShell;
class UiShell;

// The first-frame steps of the Linux desktop build.
class FirstFrameJob : public FirstFrameSteps {
public:
    // `ui` shows the job's errors and learns when it has ended.
    FirstFrameJob(Container &container, QQuickWindow *window, UiShell *ui, std::shared_ptr<DesktopShell> desktop)
        : m_container(container), m_window(window), m_ui(ui), m_desktop(std::move(desktop)),
          m_madeAt(QDateTime::currentDateTimeUtc())
    {
    }

    void applyThemeToSystem() override;
    QCoro::Task<> requestHighRefreshRate() override;
    void watchNetwork() override;
    QCoro::Task<> startServerFromSettings() override;
    bool isMounted() override { return !m_window.isNull(); }
    void showErrorSnackbar(const QString &text) override;
    QCoro::Task<> ensureCaptureAccess() override;
    QCoro::Task<> scanNearbyDevices(bool skipSubnetScan) override;
    QCoro::Task<> applyAutostart(bool enabled) override;
    QCoro::Task<> purgeExpiredTrash() override;
    void installPowerHandler() override;
    void markInitialised() override;

private:
    Container &m_container;
    QPointer<QQuickWindow> m_window;
    QPointer<UiShell> m_ui;
    std::shared_ptr<DesktopShell> m_desktop;
    // Before the server starts: no write of this run is older.
    QDateTime m_madeAt;
};

} // namespace kestrine
