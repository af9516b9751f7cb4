#pragma once

#include "network/http/HttpMessage.h"
#include "network/server/RouteContext.h"

#include <qcoro/qcorotask.h>

namespace kestrine {

// The answering side of discovery: a peer's probe (info) and its greeting (hello).
QCoro::Task<HttpResponse> handleInfo(RouteContext route, HttpRequest &request);
QCoro::Task<HttpResponse> handleHelloRequest(RouteContext route, HttpRequest &request);

} // namespace kestrine
