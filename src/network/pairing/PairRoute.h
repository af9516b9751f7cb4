#pragma once

#include "network/http/HttpMessage.h"
#include "network/server/RouteContext.h"

#include <qcoro/qcorotask.h>

namespace kestrine {

// The answering side of pairing: the request waits for the user's verdict on the approval page.
QCoro::Task<HttpResponse> handlePairRequest(RouteContext route, HttpRequest &request);

} // namespace kestrine
