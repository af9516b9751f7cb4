#pragma once

#include "ui/diagnostics/DiagnosticsInfo.h"
#include "ui/diagnostics/NetworkLogModel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>

namespace kestrine {

struct UiContext;

// The diagnostics page: the live network log with copy and clear, and this device's information
// with copy and the reset of all data.
class DiagnosticsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *log READ log CONSTANT)
    Q_PROPERTY(bool logEmpty READ logEmpty NOTIFY logEmptyChanged)
    // [{title, text}] in the info tab's order.
    Q_PROPERTY(QVariantList infoSections READ infoSectionList NOTIFY infoChanged)
public:
    // What the page reads from the platform; the real ones by default.
    struct Sources {
        std::function<QString()> deviceInformation;
        std::function<QList<DisplayFacts>()> displays;
        std::function<void(const QString &)> copyToClipboard;
    };
    static Sources systemSources();

    DiagnosticsViewModel(const UiContext &ui, Sources sources = systemSources(), QObject *parent = nullptr);

    const UiContext &ui() const { return m_ui; }
    QObject *log() { return &m_log; }
    bool logEmpty() const { return m_log.count() == 0; }
    DiagnosticsFacts facts() const;
    QList<InfoSection> sections() const;
    QVariantList infoSectionList() const;

    Q_INVOKABLE void copyLog();
    Q_INVOKABLE void clearLog();
    Q_INVOKABLE void copyInfo();
    Q_INVOKABLE void resetAllData();

signals:
    void logEmptyChanged();
    void infoChanged();

private:
    const UiContext &m_ui;
    Sources m_sources;
    NetworkLogModel m_log;
    // Read when the page was made; the info copy reads them again.
    QString m_deviceInformation;
    QList<DisplayFacts> m_displays;
};

// Asks first; only an explicit yes while the page is still there deletes the gallery's images and
// empties the preferences. A folder the reset refused is reported.
QCoro::Task<> confirmResetAllData(QPointer<DiagnosticsViewModel> page);

} // namespace kestrine
