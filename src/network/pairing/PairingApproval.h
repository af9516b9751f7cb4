#pragma once

#include "core/state/Container.h"
#include "core/state/Handles.h"
#include "core/records/Records.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kestrine {

// How the user's Approve ended: the asker has the answer yes, the request had already ended
// (nothing stored), or the device could not be stored (the asker was answered no).
struct ApprovalResult {
    enum class Kind { approved, notOpen, storeFailed };
    Kind kind = Kind::notOpen;
    QString error;

    bool approved() const { return kind == Kind::approved; }
    bool operator==(const ApprovalResult &) const = default;
};

// One pairing request as the approval page works with it. Only the first answer counts; once
// the request is answered (here, by the asker leaving, by the server stopping or by the time
// running out) nothing on this object changes anything any more.
class PairingApproval : public QObject {
    Q_OBJECT
public:
    PairingApproval(Container &ref, FavoriteDevice candidate, std::shared_ptr<AnswerChannel> answer);

    const FavoriteDevice &candidate() const { return m_candidate; }
    // The Edit button: the page shows and later stores the edited copy.
    void editCandidate(FavoriteDevice edited);
    bool isOpen() const { return !m_answer->result().has_value(); }

    // Stores the candidate as a paired device, then answers yes. Nothing is stored when the
    // request is no longer open; a store that fails answers no, so the asker never holds a
    // pairing this device does not.
    QCoro::Task<ApprovalResult> approve();
    void decline();
    // The page was left without a button (back, Escape, a pop from elsewhere): a decline.
    void pageLeft() { decline(); }

signals:
    // The request ended without this page's answer: the page should close.
    void closeRequested();

private:
    Container &m_ref;
    FavoriteDevice m_candidate;
    std::shared_ptr<AnswerChannel> m_answer;
    bool m_answering = false;
};

} // namespace kestrine
