#pragma once

#include <QString>

namespace kestrine {

// Text from a peer (alias, file name, message) made safe for a log line: control and
// line-breaking characters become U+FFFD and the length is capped, so a peer can neither forge
// log lines nor flood the log.
QString peerTextForLog(const QString &text, qsizetype maxLength = 200);

} // namespace kestrine
