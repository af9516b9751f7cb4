#pragma once

#include "network/client/PeerHttpClients.h"

#include "core/records/Records.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

// This device as it introduces itself in a hello: the running server's alias and port, or the
// settings' while the server is stopped.
RegisterDto buildOwnRegisterDto(const PeerRequestContext &context);

// Asks the address who is there. The answer counts only when the fingerprint it claims is the one
// of the certificate that carried it; any failure yields none. Logs nothing.
QCoro::Task<std::optional<Device>> probeDeviceInfo(PeerRequestContext context, bool announce, QString ip,
                                                   std::int64_t port,
                                                   std::optional<QString> expectedFingerprint = std::nullopt);

// probeDeviceInfo, and a paired device that answers gets the probed address and port as its own,
// so a device that moved is found again.
QCoro::Task<std::optional<Device>> probeDevice(PeerRequestContext context, QString ip, std::int64_t port,
                                               bool announce,
                                               std::optional<QString> expectedFingerprint = std::nullopt);

// Greets an announcing peer with this device's RegisterDto; its answer registers it here.
QCoro::Task<std::optional<Device>> sendHello(PeerRequestContext context, QString ip, std::int64_t port,
                                             std::optional<QString> expectedFingerprint = std::nullopt);

// True exactly when this device's own server answers at the port: it refuses its own deviceId
// with 412.
QCoro::Task<bool> checkOwnServerAlive(PeerRequestContext context, std::int64_t port);

} // namespace kestrine
