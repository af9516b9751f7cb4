#pragma once

// A device whose server a test starts: its container (support/TestContainer.h) over preferences
// and a gallery folder in a temporary folder, the identity given and short server timings.

#include "support/TestContainer.h"

#include "network/server/ServerNotifier.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace kestrine::test {

inline DeviceInfo testDeviceInfo() { return DeviceInfo{DeviceType::windows, QStringLiteral("Linux"), 2}; }

struct ServerFixture {
    explicit ServerFixture(const StoredSecurityContext &identity)
    {
        timings->serverDrainTimeout = std::chrono::milliseconds(300);
        timings->serverHandshakeTimeout = std::chrono::milliseconds(300);
        setUpContainer(container, dir.filePath(QStringLiteral("preferences.json")),
                       {galleryPath, testDeviceInfo(), identity, timings});
    }

    ServerNotifier &server() { return container.read(serverProvider); }

    QTemporaryDir dir;
    QString galleryPath = dir.filePath(QStringLiteral("Gallery"));
    std::shared_ptr<Timings> timings = std::make_shared<Timings>();
    Container container;
};

} // namespace kestrine::test
