#pragma once

#include <QtGlobal>

namespace kestrine {

// Below this window width (logical pixels) every screen takes its compact layout. The whole
// window's width counts, not the space a view is given.
inline constexpr qreal kCompactBelowWidth = 700;

constexpr bool isCompactWidth(qreal windowWidth) { return windowWidth < kCompactBelowWidth; }

} // namespace kestrine
