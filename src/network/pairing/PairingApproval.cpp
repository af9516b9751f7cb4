/*
 * Implements the approval page's side of one pairing request. approve stores the candidate and
 * then answers the shared channel, and decline answers no. The channel's answered signal becomes
 * closeRequested only when the answer came from somewhere other than this object.
 */
#include "network/pairing/PairingApproval.h"

#include "core/devices/FavoritesStore.h"
#include "core/startup/Logging.h"

namespace kestrine {

PairingApproval::PairingApproval(Container &ref, FavoriteDevice candidate, std::shared_ptr<AnswerChannel> answer)
    : m_ref(ref), m_candidate(std::move(candidate)), m_answer(std::move(answer))
{
    // m_answering is set around this object's own answer calls, so the page is not told to close
    // after its own button.
    connect(m_answer.get(), &AnswerChannel::answered, this, [this] {
        if (!m_answering)
            emit closeRequested();
    });
}

void PairingApproval::editCandidate(FavoriteDevice edited)
{
    // The ids belong to the request, not to what the user may edit.
    edited.id = m_candidate.id;
    edited.pairId = m_candidate.pairId;
    edited.fingerprint = m_candidate.fingerprint;
    m_candidate = std::move(edited);
}

QCoro::Task<ApprovalResult> PairingApproval::approve()
{
    ApprovalResult result;
    if (!isOpen())
        co_return result;
    const std::shared_ptr<AnswerChannel> answer = m_answer;
    result.kind = ApprovalResult::Kind::approved;
    try {
        // The store writes before it suspends, so the record and the answer go out together.
        co_await m_ref.read(favoritesProvider).dispatch(AddFavoriteDeviceAction(m_candidate));
    } catch (const std::exception &e) {
        loggers::server.warning(QStringLiteral("Could not store the approved device"), QString::fromUtf8(e.what()));
        result.kind = ApprovalResult::Kind::storeFailed;
        result.error = QString::fromUtf8(e.what());
    }
    m_answering = true;
    const bool counted = answer->answer(result.approved());
    m_answering = false;
    // answer reports whether this was the counted first answer. A yes that lost means the record
    // was stored but the asker got another answer; that is reported as notOpen, while storeFailed
    // stays as it is.
    if (!counted && result.approved())
        result.kind = ApprovalResult::Kind::notOpen;
    co_return result;
}

void PairingApproval::decline()
{
    m_answering = true;
    m_answer->answer(false);
    m_answering = false;
}

} // namespace kestrine
