#pragma once

#include <QObject>

class QSocketNotifier;

namespace kestrine {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event loop (a signal handler itself may
// do almost nothing safely).
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kestrine
