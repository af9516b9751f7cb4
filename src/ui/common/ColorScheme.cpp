/*
 * Builds a full set of theme colours from one seed colour. The seed's hue yields six tonal
 * palettes, and a fixed table maps each scheme colour to one palette plus a tone for the light
 * theme and one for the dark. chooseScheme picks the seed: an explicit primary colour first, then
 * the dynamic colour of the matching theme, then the default seed.
 */
#include "ui/common/ColorScheme.h"

#include <cmath>

namespace kestrine {

namespace {

struct Palettes {
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

// Every palette but error takes the seed's hue with a fixed second value. Tertiary turns the hue
// by 60 degrees and wraps at 360, so a seed hue of 330 gives a tertiary hue of 30. The error
// palette ignores the seed.
Palettes tonalSpotPalettes(QRgb seed)
{
    const Hct source = hctFromRgb(seed);
    const double h = source.hue;
    return {{h, 36.0}, {h, 16.0}, {std::fmod(h + 60.0, 360.0), 24.0}, {h, 6.0}, {h, 8.0}, {25.0, 84.0}};
}

// Every role as the palette it draws from and its tone in the light and in the dark theme.
struct Role {
    QColor ColorScheme::*colour;
    TonalPalette Palettes::*palette;
    double light, dark;
};

// Pointers to members let one loop fill every colour: each role names the field to set and the
// palette to read from. The container roles sit on tone 90 in light and 30 in dark, with their
// on-colours on the opposite tones.
constexpr Role kRoles[] = {
    {&ColorScheme::primary, &Palettes::primary, 40, 80},
    {&ColorScheme::onPrimary, &Palettes::primary, 100, 20},
    {&ColorScheme::primaryContainer, &Palettes::primary, 90, 30},
    {&ColorScheme::onPrimaryContainer, &Palettes::primary, 30, 90},
    {&ColorScheme::secondary, &Palettes::secondary, 40, 80},
    {&ColorScheme::onSecondary, &Palettes::secondary, 100, 20},
    {&ColorScheme::secondaryContainer, &Palettes::secondary, 90, 30},
    {&ColorScheme::onSecondaryContainer, &Palettes::secondary, 30, 90},
    {&ColorScheme::tertiary, &Palettes::tertiary, 40, 80},
    {&ColorScheme::onTertiary, &Palettes::tertiary, 100, 20},
    {&ColorScheme::tertiaryContainer, &Palettes::tertiary, 90, 30},
    {&ColorScheme::onTertiaryContainer, &Palettes::tertiary, 30, 90},
    {&ColorScheme::error, &Palettes::error, 40, 80},
    {&ColorScheme::onError, &Palettes::error, 100, 20},
    {&ColorScheme::errorContainer, &Palettes::error, 90, 30},
    {&ColorScheme::onErrorContainer, &Palettes::error, 30, 90},
    {&ColorScheme::surface, &Palettes::neutral, 98, 6},
    {&ColorScheme::onSurface, &Palettes::neutral, 10, 90},
    {&ColorScheme::surfaceVariant, &Palettes::neutralVariant, 90, 30},
    {&ColorScheme::onSurfaceVariant, &Palettes::neutralVariant, 30, 80},
    {&ColorScheme::outline, &Palettes::neutralVariant, 50, 60},
    {&ColorScheme::outlineVariant, &Palettes::neutralVariant, 80, 30},
    {&ColorScheme::inverseSurface, &Palettes::neutral, 20, 90},
    {&ColorScheme::onInverseSurface, &Palettes::neutral, 95, 20},
    {&ColorScheme::inversePrimary, &Palettes::primary, 80, 40},
    {&ColorScheme::surfaceContainerLowest, &Palettes::neutral, 100, 4},
    {&ColorScheme::surfaceContainerLow, &Palettes::neutral, 96, 10},
    {&ColorScheme::surfaceContainer, &Palettes::neutral, 94, 12},
    {&ColorScheme::surfaceContainerHigh, &Palettes::neutral, 92, 17},
    {&ColorScheme::surfaceContainerHighest, &Palettes::neutral, 90, 22},
    {&ColorScheme::surfaceDim, &Palettes::neutral, 87, 6},
    {&ColorScheme::surfaceBright, &Palettes::neutral, 98, 24},
};

} // namespace

ColorScheme schemeFromSeed(QRgb seed, bool dark)
{
    const Palettes palettes = tonalSpotPalettes(seed);
    ColorScheme scheme;
    for (const Role &role : kRoles)
        scheme.*role.colour = (palettes.*role.palette).tone(dark ? role.dark : role.light);
    // Shadow and scrim stay outside the tonal table and are black in both themes.
    scheme.shadow = QColor(Qt::black);
    scheme.scrim = QColor(Qt::black);
    return scheme;
}

ColorScheme chooseScheme(std::optional<QRgb> primaryColor, const std::optional<DynamicColors> &dynamicColors,
                         bool dark)
{
    // An explicit primary colour wins even when dynamic colours exist; with neither available, the
    // default seed is used.
    if (primaryColor || !dynamicColors)
        return schemeFromSeed(primaryColor.value_or(kDefaultSeedColor), dark);
    return schemeFromSeed((dark ? dynamicColors->dark : dynamicColors->light).rgb(), dark);
}

} // namespace kestrine
