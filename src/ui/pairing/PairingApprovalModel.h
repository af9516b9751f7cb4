#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace kestrine {

class PairingApproval;
struct UiContext;

// The page that asks this device's user about a pairing request: who asks (name, address, the
// start of its certificate fingerprint), Approve, Decline, and editing the record approval will
// store. Leaving the page in any other way declines, which is why the page's going (its model's
// destruction) declines; after an answer that is ignored. The page closes itself when the request
// ends elsewhere (the asker left, the server stopped, the time ran out).
class PairingApprovalModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY candidateChanged)
    Q_PROPERTY(QString ip READ ip CONSTANT)
    Q_PROPERTY(int deviceType READ deviceType CONSTANT)
    // The fingerprint's first 16 digits in groups of four: two devices with the same name and a
    // changing address are still told apart.
    Q_PROPERTY(QString fingerprintText READ fingerprintText CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    PairingApprovalModel(const UiContext &ui, std::shared_ptr<PairingApproval> approval, QObject *parent = nullptr);
    ~PairingApprovalModel() override;

    QString name() const;
    QString ip() const;
    int deviceType() const;
    QString fingerprintText() const;
    bool busy() const { return m_busy; }

    Q_INVOKABLE void approve();
    Q_INVOKABLE void decline();
    Q_INVOKABLE void editName();

signals:
    void candidateChanged();
    void busyChanged();
    // The page should close (answered here, or ended elsewhere).
    void closeRequested();

private:
    void setBusy(bool busy);

    const UiContext &m_ui;
    std::shared_ptr<PairingApproval> m_approval;
    bool m_busy = false;
};

} // namespace kestrine
