#pragma once

#include "network/http/HttpMessage.h"
#include "network/server/RouteContext.h"

#include <qcoro/qcorotask.h>

namespace kestrine {

// The answering side of a remote capture: the request for a screenshot, and the asker's news of
// a capture that failed on its side.
QCoro::Task<HttpResponse> handleCaptureRequest(RouteContext route, HttpRequest &request);
QCoro::Task<HttpResponse> handleNotify(RouteContext route, HttpRequest &request);

} // namespace kestrine
