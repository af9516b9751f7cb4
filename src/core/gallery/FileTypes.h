#pragma once

#include "core/records/Enums.h"

#include <QString>

namespace kestrine {

// Text after the last ".", lower-cased; "" when the name has no ".".
QString fileExtension(const QString &fileName);
FileType fileTypeOf(const QString &fileName);
// Looked up by extension, or by the whole name when it has none ("png" → image/png);
// "application/octet-stream" for anything unknown.
QString mimeTypeOf(const QString &fileName);
// The kind a peer's MIME type names ("image/webp" → image); unknown types are `other`.
FileType fileTypeFromMimeType(const QString &mimeType);

} // namespace kestrine
