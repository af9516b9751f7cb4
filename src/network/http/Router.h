#pragma once

#include "network/http/HttpMessage.h"
#include "network/http/ServerLimits.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace kestrine {

using RouteHandler = std::function<QCoro::Task<HttpResponse>(HttpRequest &)>;

struct Route {
    QByteArray method;
    QString path;
    // A request whose body would exceed this is refused with 413 before the handler sees it.
    std::uint64_t bodyLimit = kJsonBodyLimit;
    RouteHandler handler;
};

// The route table: exact method and path. Anything else gets 404 "Route not found" as plain text.
class Router {
public:
    void get(const QString &path, RouteHandler handler);
    void post(const QString &path, RouteHandler handler, std::uint64_t bodyLimit = kJsonBodyLimit);
    void add(Route route);

    const Route *match(QByteArrayView method, const QString &path) const;
    const std::vector<Route> &routes() const { return m_routes; }

private:
    std::vector<Route> m_routes;
};

HttpResponse routeNotFound();

} // namespace kestrine
