/*
 * Keeps routes in the order they were added and finds one by exact comparison of method and path.
 * GET routes take the JSON body cap, and POST routes take the cap they are given.
 */
#include "network/http/Router.h"

namespace kestrine {

void Router::get(const QString &path, RouteHandler handler)
{
    add(Route{QByteArrayLiteral("GET"), path, kJsonBodyLimit, std::move(handler)});
}

void Router::post(const QString &path, RouteHandler handler, std::uint64_t bodyLimit)
{
    add(Route{QByteArrayLiteral("POST"), path, bodyLimit, std::move(handler)});
}

void Router::add(Route route) { m_routes.push_back(std::move(route)); }

const Route *Router::match(QByteArrayView method, const QString &path) const
{
    // Linear scan in which the first match wins, so a route with the same method and path added
    // later is never reached.
    for (const Route &route : m_routes) {
        if (route.method == method && route.path == path)
            return &route;
    }
    return nullptr;
}

HttpResponse routeNotFound() { return plainTextResponse(404, QByteArrayLiteral("Route not found")); }

} // namespace kestrine
