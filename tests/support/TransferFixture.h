/*
 * Builds one device for transfer tests on top of a ServerFixture. The constructor raises the
 * handshake timeout and installs the ScriptedHooks as the network's user interface hooks. It also
 * replaces the screen capture call with a coroutine that records each call in captures and, unless
 * captureSucceeds is false, writes png to the requested path. start launches the server on port 0
 * and returns the port it was given. pair stores a favourite record holding a peer's certificate
 * hash. session, gallery and galleryFiles read what the server and the gallery hold afterwards.
 */
#pragma once

// One device for transfer tests: a server fixture with a scripted user interface and a fake
// capture call that writes a fixed PNG.

#include "support/ScriptedHooks.h"
#include "support/ServerFixture.h"

#include "network/capture/ScreenCaptureCall.h"

#include "core/devices/FavoritesStore.h"
#include "core/gallery/GalleryStore.h"
#include "core/prefs/PreferencesStore.h"
#include "core/records/Uuid.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace kestrine::test {

// A small valid PNG, the same bytes every time.
inline QByteArray fixedPng()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct CaptureCall {
    QString path;
    bool includeCursor = false;
    int modeOrMonitor = 0;
    bool keepFile = true;
};

struct TransferNode : ServerFixture {
    explicit TransferNode(const StoredSecurityContext &identity) : ServerFixture(identity)
    {
        // Replaces the 300 ms the ServerFixture constructor set; the drain timeout stays at 300
        // ms.
        timings->serverHandshakeTimeout = std::chrono::milliseconds(1000);
        container.overrideWith(networkUiHooksProvider, std::static_pointer_cast<NetworkUiHooks>(ui));
        auto call = std::make_shared<ScreenCaptureCall>();
        // The lambda captures this, so the node must outlive any capture the server starts.
        call->capture = [this](QString path, bool includeCursor, int modeOrMonitor, bool keepFile) -> QCoro::Task<bool> {
            captures.append(CaptureCall{path, includeCursor, modeOrMonitor, keepFile});
            // A failed capture is still recorded, so a test can check the arguments of a call that
            // returned false.
            if (!captureSucceeds)
                co_return false;
            QFile file(path);
            // Succeeds only if the file opens and every byte of the PNG is written.
            co_return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
        };
        container.overrideWith(screenCaptureProvider, call);
    }

    quint16 start()
    {
        // Port 0 lets the system pick a free port, which is then read back from the server's
        // state.
        server().startServer(QStringLiteral("Node"), 0);
        return static_cast<quint16>(server().state()->port);
    }
    // Empty before the server starts, and also when its state holds no session.
    std::optional<ReceiveSessionState> session() { return server().state() ? server().state()->session : std::nullopt; }
    GalleryItems gallery() { return container.read(galleryProvider).state(); }
    // Hidden files are listed too, so a file whose name starts with a dot is also counted.
    QStringList galleryFiles() { return QDir(galleryPath).entryList(QDir::Files | QDir::Hidden); }

    // Stores a paired record of the peer; returns its id (the pairId requests of the peer carry).
    QString pair(const StoredSecurityContext &peer, const QString &alias, std::int64_t port = 1, bool allowCapture = true,
                 std::optional<QString> pairId = newTimeBasedId(), std::optional<QString> editedAlias = std::nullopt,
                 QString id = newTimeBasedId())
    {
        FavoriteDevice device;
        device.id = id;
        // The record is matched to the peer through this certificate hash.
        device.fingerprint = peer.certificateHash;
        device.ip = QStringLiteral("127.0.0.1");
        device.port = port;
        device.alias = alias;
        device.deviceType = DeviceType::linux;
        device.pairId = pairId;
        device.allowCapture = allowCapture;
        device.editedAlias = editedAlias;
        container.read(favoritesProvider).dispatch(AddFavoriteDeviceAction(device));
        return device.id;
    }

    std::shared_ptr<ScriptedHooks> ui = std::make_shared<ScriptedHooks>();
    QByteArray png = fixedPng();
    bool captureSucceeds = true;
    QList<CaptureCall> captures;
};

} // namespace kestrine::test
