#pragma once

#include "core/records/Enums.h"

#include <QString>

namespace kestrine {

// The wire paths; both the server's route table and the clients' URLs use these.
QString apiPath(ApiRoute route);
// Served but never sent by this program, hence no ApiRoute value.
inline const QString kCancelPath = QStringLiteral("/qorvex/remote/cancel");

// The version every RegisterDto of this build carries; peers must send one beginning with "K".
inline const QString kProtocolVersion = QStringLiteral("K10");

} // namespace kestrine
