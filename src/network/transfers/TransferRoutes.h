#pragma once

#include "network/http/HttpMessage.h"
#include "network/server/RouteContext.h"

#include <qcoro/qcorotask.h>

namespace kestrine {

// The receiving side of a transfer: the offer (pre-upload), each file's upload, and a cancel from
// either side.
QCoro::Task<HttpResponse> handlePrepareUpload(RouteContext route, HttpRequest &request);
QCoro::Task<HttpResponse> handleUpload(RouteContext route, HttpRequest &request);
QCoro::Task<HttpResponse> handleCancel(RouteContext route, HttpRequest &request);

} // namespace kestrine
