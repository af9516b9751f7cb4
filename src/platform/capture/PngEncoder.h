#pragma once

#include <QByteArray>
#include <QImage>

namespace kestrine {

// A PNG encoder for screenshots, faster than Qt's at a similar size: 8-bit RGB, every row with the
// "Up" filter (no per-row filter search), deflated at zlib level 1 in horizontal strips on
// `threads` threads whose streams are joined into one (each strip ends on a byte boundary with a
// flush, so the parts concatenate). Alpha is dropped. bench/capture-png.sh measures the choice.
// Returns an empty array for a null image, and when zlib fails.
QByteArray encodeScreenPng(const QImage &image, int threads);

} // namespace kestrine
