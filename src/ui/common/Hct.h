#pragma once

#include <QRgb>

namespace kestrine {

// A colour as hue and chroma of the CAM16 appearance model (default viewing conditions: D65,
// average surround, a grey background of L* 50) and tone = CIE L*. Tone alone fixes the
// luminance, so two colours of one tone contrast the same way whatever their hue.
struct Hct {
    double hue = 0;    // degrees, [0, 360)
    double chroma = 0; // >= 0
    double tone = 0;   // [0, 100]

    bool operator==(const Hct &) const = default;
};

// The HCT of an opaque sRGB colour; alpha is ignored.
Hct hctFromRgb(QRgb rgb);

// The sRGB colour of that hue and tone with the chroma asked for, or the highest chroma sRGB can
// show there when the asked one lies outside its gamut. Always opaque.
QRgb rgbFromHct(Hct hct);

} // namespace kestrine
