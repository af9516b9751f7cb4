/*
 * Model of the pairing-approval page, built over a shared PairingApproval. It reads the candidate
 * for display, forwards the approval's closeRequested, and turns Approve, Decline and edit into
 * calls on the approval. Approve and edit run detached coroutines. These hold the approval by
 * shared_ptr and the page by QPointer, so they run to the end even after the page goes but touch
 * the page only while it exists. busy is set by approve and blocks every later action.
 */
#include "ui/pairing/PairingApprovalModel.h"

#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/pairing/DeviceEditModel.h"

#include "network/pairing/PairingApproval.h"

#include "i18n/I18nProviders.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"

#include <QPointer>

namespace kestrine {

namespace {

constexpr Logger log{"PairingPage"};

// Waits for the approval, then closes the page if it still exists. A snackbar shows only while the
// root is mounted: info naming the device for approved, the error for storeFailed, and nothing for
// other kinds.
QCoro::Task<> approveFlow(const UiContext &ui, std::shared_ptr<PairingApproval> approval,
                          QPointer<PairingApprovalModel> page)
{
    const ApprovalResult result = co_await approval->approve();
    if (!page)
        co_return;
    emit page->closeRequested();
    if (!ui.isRootMounted())
        co_return;
    if (result.kind == ApprovalResult::Kind::approved)
        ui.snackbars.showInfo(currentTranslations(ui.container)->messages().pairedWith(approval->candidate().displayName()));
    else if (result.kind == ApprovalResult::Kind::storeFailed)
        ui.snackbars.showError(result.error);
}

QCoro::Task<> editFlow(const UiContext &ui, std::shared_ptr<PairingApproval> approval,
                       QPointer<PairingApprovalModel> page, std::function<void()> edited)
{
    // Passing the page as closeWith makes the edit dialog close unanswered when the page is
    // destroyed.
    const std::optional<FavoriteDevice> record = co_await editDeviceDialog(ui, approval->candidate(), page.data());
    // The edit is dropped when it was cancelled, when the page is gone, or when the request has
    // already ended.
    if (!record || !page || !approval->isOpen())
        co_return;
    approval->editCandidate(*record);
    edited();
}

} // namespace

PairingApprovalModel::PairingApprovalModel(const UiContext &ui, std::shared_ptr<PairingApproval> approval,
                                           QObject *parent)
    : QObject(parent), m_ui(ui), m_approval(std::move(approval))
{
    // Forwards signal to signal, so a request ended elsewhere closes the page.
    connect(m_approval.get(), &PairingApproval::closeRequested, this, &PairingApprovalModel::closeRequested);
}

PairingApprovalModel::~PairingApprovalModel()
{
    // Back, Escape, a pop from elsewhere, the window closing: a decline, unless answered already.
    m_approval->pageLeft();
}

QString PairingApprovalModel::name() const { return m_approval->candidate().displayName(); }
QString PairingApprovalModel::ip() const { return m_approval->candidate().ip; }
int PairingApprovalModel::deviceType() const { return static_cast<int>(m_approval->candidate().deviceType); }

QString PairingApprovalModel::fingerprintText() const
{
    // "ab12cd34ef567890ff…" gives "ab12 cd34 ef56 7890". A shorter fingerprint ends in a shorter
    // group, and an empty one gives an empty text.
    const QString digits = m_approval->candidate().fingerprint.left(16);
    QStringList groups;
    for (qsizetype i = 0; i < digits.size(); i += 4)
        groups << digits.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

void PairingApprovalModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void PairingApprovalModel::approve()
{
    if (m_busy)
        return;
    // busy is never cleared here. approveFlow closes the page once the approval ends.
    setBusy(true);
    runDetached(log, QStringLiteral("Approving the pairing failed"),
                [&ui = m_ui, approval = m_approval, page = QPointer(this)] { return approveFlow(ui, approval, page); });
}

void PairingApprovalModel::decline()
{
    if (m_busy)
        return;
    m_approval->decline();
    emit closeRequested();
}

void PairingApprovalModel::editName()
{
    if (m_busy)
        return;
    // self is captured by both the task and its callback, so candidateChanged fires only if the
    // page survived. name() rereads the edited candidate.
    QPointer<PairingApprovalModel> self(this);
    runDetached(log, QStringLiteral("Editing the pairing failed"), [&ui = m_ui, approval = m_approval, self] {
        return editFlow(ui, approval, self, [self] {
            if (self)
                emit self->candidateChanged();
        });
    });
}

} // namespace kestrine
