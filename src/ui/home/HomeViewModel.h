#pragma once

#include "core/records/Enums.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>

namespace kestrine {

struct UiContext;

// The home page: its three tabs, the navigation to the settings and about pages, the restart of
// a server that is down, one floating button per tab and the window-wide drop of images.
class HomeViewModel : public QObject {
    Q_OBJECT
    // The HomeTab index; follows homeTabProvider.
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool homeInitialized READ homeInitialized NOTIFY serverProblemChanged)
    // The first-frame job has ended and no server runs.
    Q_PROPERTY(bool serverProblem READ serverProblem NOTIFY serverProblemChanged)
    Q_PROPERTY(bool dropHover READ dropHover WRITE setDropHover NOTIFY dropHoverChanged)
    Q_PROPERTY(int galleryZoom READ galleryZoom NOTIFY galleryZoomChanged)
    Q_PROPERTY(bool floatingButtonShown READ floatingButtonShown NOTIFY currentTabChanged)
    // {source, model} of each tab's page, in tab order.
    Q_PROPERTY(QVariantList tabPages READ tabPages NOTIFY tabPagesChanged)
public:
    enum Destination { capture = 0, gallery = 1, devices = 2, settings = 3, about = 4, restartServer = 5 };
    Q_ENUM(Destination)

    explicit HomeViewModel(const UiContext &ui, QObject *parent = nullptr);

    int currentTab() const { return static_cast<int>(m_currentTab); }
    bool homeInitialized() const { return m_initialized; }
    bool serverProblem() const;
    bool dropHover() const { return m_dropHover; }
    void setDropHover(bool hover);
    int galleryZoom() const;
    bool floatingButtonShown() const;
    QVariantList tabPages() const { return m_tabPages; }

    // Each tab's page; the screens register theirs in the shell's page list.
    void setTabPage(HomeTab tab, const QUrl &source, QObject *model);
    // What the devices tab's floating button opens; the button stays hidden without it.
    void setAddDeviceAction(std::function<void()> action) { m_addDevice = std::move(action); }

    // The first-frame job's last step; the server's absence counts as a problem from now on.
    void markInitialized();

    Q_INVOKABLE void switchHomeTab(int index);
    Q_INVOKABLE void openHomeDestination(int index);
    Q_INVOKABLE void pressFloatingButton();
    Q_INVOKABLE void dropUrls(const QList<QUrl> &urls);

    QCoro::Task<> openDestination(int index);
    QCoro::Task<> confirmServerRestart();
    // `paths` are local paths in drop order.
    void onFilesDropped(const QStringList &paths);

signals:
    void currentTabChanged();
    void serverProblemChanged();
    void dropHoverChanged();
    void galleryZoomChanged();
    void tabPagesChanged();
    // The navigation drawer closes before a destination opens.
    void drawerCloseRequested();

private:
    void followHomeTab();
    void followServer();

    const UiContext &m_ui;
    HomeTab m_currentTab;
    bool m_initialized = false;
    bool m_dropHover = false;
    bool m_serverProblem = false;
    int m_galleryZoom;
    QVariantList m_tabPages;
    std::function<void()> m_addDevice;
};

} // namespace kestrine
