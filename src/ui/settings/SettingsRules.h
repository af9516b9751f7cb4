#pragma once

#include <QString>

#include <optional>

namespace kestrine {

// The name the device-name dialog's answer asks to apply, or none when nothing is to happen: a
// dismissed dialog or an empty name change nothing, and neither does the same name while the
// server runs (without a server, the same name starts it).
std::optional<QString> deviceNameToApply(const std::optional<QString> &entered, const QString &current,
                                         bool serverRunning);

// The first-start notice that the texts were machine-translated: on the first start only, on a
// desktop, in a language whose translation nobody reviewed (its review marker is empty).
bool showsTranslationNotice(bool firstRun, bool desktop, const QString &reviewedMarker);

} // namespace kestrine
