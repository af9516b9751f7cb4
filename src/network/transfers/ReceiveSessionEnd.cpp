#include "network/NetworkUiHooks.h"
#include "network/transfers/ReceiveSessions.h"

#include "i18n/I18nProviders.h"

#include "core/state/CoreProviders.h"
#include "core/gallery/GalleryStore.h"

#include <algorithm>

namespace kestrine {

namespace {

// The sender's images, newest first, not in the trash: what the viewer shows after a session.
GalleryItems itemsFrom(Container &ref, const QString &fingerprint)
{
    GalleryItems items;
    for (const GalleryItem &item : ref.read(galleryProvider).state()) {
        if (!item.whenDeleted && item.fingerprint == fingerprint)
            items.append(item);
    }
    return items;
}

bool pairingApprovalWaits(const ServerStateAccess &access)
{
    const std::optional<ServerState> &state = access.state();
    return state && state->pairResponseHandler && !state->pairResponseHandler->result();
}

} // namespace

void onReceiveSessionDone(ServerStateAccess &access, const ReceiveSessionState &session)
{
    Container &ref = access.ref();
    closeReceiveSession(access, session.sessionId);
    const std::shared_ptr<NetworkUiHooks> ui = ref.get(networkUiHooksProvider);
    if (!ui->isRootMounted())
        return;
    const auto texts = currentTranslations(ref);
    // Nothing arrived: saying a screenshot was added, or opening the viewer on older images,
    // would report a failure as a success.
    const bool anySaved = std::any_of(session.files.begin(), session.files.end(),
                                      [](const auto &entry) { return entry.second.status == FileStatus::finished; });
    if (!anySaved) {
        ui->showErrorSnackbar(texts->errors().failedToAddImages());
        return;
    }
    ui->popToHome(pairingApprovalWaits(access));
    const QString source = session.sender.fingerprint;
    if (ref.read(settingsProvider).state().previewCaptures) {
        ui->openImageViewer(itemsFrom(ref, source), 0, source);
        return;
    }
    // The list is taken when the action is pressed: the gallery may have changed by then. The hooks
    // are looked up then too: holding them in the action that they keep would keep both forever.
    ui->showInfoSnackbar(texts->messages().screenshotAdded(), texts->common().open(), [&ref, source] {
        ref.get(networkUiHooksProvider)->openImageViewer(itemsFrom(ref, source), 0, source);
    });
}

} // namespace kestrine
