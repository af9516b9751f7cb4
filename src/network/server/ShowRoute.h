#pragma once

#include "network/http/HttpMessage.h"
#include "network/server/RouteContext.h"

#include <qcoro/qcorotask.h>

namespace kestrine {

// A second start of this program on this machine asks the running one to show its window.
QCoro::Task<HttpResponse> handleShow(RouteContext route, HttpRequest &request);

} // namespace kestrine
