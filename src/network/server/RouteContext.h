#pragma once

#include "network/server/ServerStateAccess.h"

#include "core/records/Records.h"

namespace kestrine {

class ServerRoutes;

// What the handlers are bound to at server start; a new name or port needs a restart.
struct ServerBinding {
    QString alias;
    QString fingerprint;
    std::int64_t port = 0;
};

// What every route handler is handed with its request: the server's state, the binding of this
// start, and the routes object, whose signals carry what a request asks of the rest of the
// program and which owns the work a handler leaves for after its answer.
struct RouteContext {
    ServerStateAccess &access;
    ServerBinding binding;
    ServerRoutes &routes;
};

// This device as its server describes itself to peers.
RegisterDto ownRegisterDto(Container &ref, const ServerBinding &binding);

} // namespace kestrine
