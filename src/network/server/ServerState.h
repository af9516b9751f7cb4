#pragma once

#include "core/records/Codecs.h"
#include "core/records/Records.h"
#include "core/state/Handles.h"

#include <memory>
#include <optional>

namespace kestrine {

class HttpServerHandle;

// The running server: what it listens with, the receive session it holds, and the one pairing
// request that waits for the user.
struct ServerState {
    std::shared_ptr<HttpServerHandle> httpServer;
    QString alias;
    std::int64_t port = 0;
    std::optional<ReceiveSessionState> session;
    std::optional<QString> pairFingerprint;
    std::shared_ptr<AnswerChannel> pairResponseHandler;

    bool operator==(const ServerState &) const = default;
};

template <> struct RecordTraits<ServerState> {
    static constexpr std::string_view name = "ServerState";
    static auto fields()
    {
        using R = ServerState;
        return std::make_tuple(field("httpServer", &R::httpServer), field("alias", &R::alias),
                               field("port", &R::port), field("session", &R::session),
                               field("pairFingerprint", &R::pairFingerprint),
                               field("pairResponseHandler", &R::pairResponseHandler));
    }
};

} // namespace kestrine
