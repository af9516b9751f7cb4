#pragma once

#include "core/records/DeviceInfo.h"
#include "ui/common/Hct.h"

#include <QColor>
#include <QRgb>

#include <optional>

namespace kestrine {

// The colour roles of a tonal scheme built from one seed colour: the primary, secondary,
// tertiary and error groups, the neutral surfaces and their containers. Qt's Material style of
// this Qt version has no such roles; the Theme hands these to QML.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor outline, outlineVariant, inverseSurface, onInverseSurface, inversePrimary;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor surfaceDim, surfaceBright;
    QColor shadow, scrim;

    bool operator==(const ColorScheme &) const = default;
};

// The seed colour used when neither the user nor the platform chose one.
inline constexpr QRgb kDefaultSeedColor = 0xFF2196F3;

// One hue and chroma at every tone: the scheme's roles pick their colours from six of these.
struct TonalPalette {
    double hue = 0;
    double chroma = 0;

    QColor tone(double tone) const { return QColor::fromRgb(rgbFromHct({hue, chroma, tone})); }
    bool operator==(const TonalPalette &) const = default;
};

// The tonal-spot scheme of `seed` for a light or a dark theme.
ColorScheme schemeFromSeed(QRgb seed, bool dark);

// The scheme the theme shows: the one seeded by the user's primary colour when set; else the
// platform's own colour for that brightness when it offers one; else the default seed.
ColorScheme chooseScheme(std::optional<QRgb> primaryColor, const std::optional<DynamicColors> &dynamicColors,
                         bool dark);

} // namespace kestrine
