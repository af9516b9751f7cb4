/*
 * Maps each ApiRoute to the fixed path of the remote protocol, so the server's route table and the
 * peers' request URLs come from one list.
 */
#include "network/protocol/ApiRoutes.h"

namespace kestrine {

QString apiPath(ApiRoute route)
{
    switch (route) {
    case ApiRoute::info:
        return QStringLiteral("/qorvex/remote/info");
    case ApiRoute::hello:
        return QStringLiteral("/qorvex/remote/hello");
    case ApiRoute::pair:
        return QStringLiteral("/qorvex/remote/pair");
    case ApiRoute::notify:
        return QStringLiteral("/qorvex/remote/notify");
    case ApiRoute::capture:
        return QStringLiteral("/qorvex/remote/capture");
    case ApiRoute::preUpload:
        return QStringLiteral("/qorvex/remote/pre-upload");
    case ApiRoute::upload:
        return QStringLiteral("/qorvex/remote/upload");
    case ApiRoute::show:
        return QStringLiteral("/qorvex/remote/show");
    }
    // Reached only for a value outside the enumerators, which then yields an empty path.
    return {};
}

} // namespace kestrine
