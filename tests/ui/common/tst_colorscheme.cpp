/*
 * Checks the colour scheme code against golden schemes read from a JSON resource, and checks HCT
 * conversion, gamut mapping and scheme choice directly. Each golden entry gives a seed, a
 * brightness and one hex colour per role; kRoles maps those role names onto ColorScheme members so
 * all roles are compared in one loop. A channel off by one is accepted, and larger gaps fail with
 * every miss listed. The HCT tests cover round trips, known coordinates within 0.001 and
 * unreachable chroma, and the last test checks which seed chooseScheme takes from a primary
 * colour, platform colours or the default.
 */
#include "ui/common/ColorScheme.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace kestrine;

// These declarations let the optional and Hct types serve as QTest columns and QFETCH targets.
Q_DECLARE_METATYPE(std::optional<QRgb>)
Q_DECLARE_METATYPE(std::optional<kestrine::DynamicColors>)
Q_DECLARE_METATYPE(kestrine::Hct)

// tonal-spot-schemes.json was written once by the reference colour library (npm package
// @material/material-color-utilities 0.4.0, run from a scratch folder outside this repository):
// for each seed and brightness, `new SchemeTonalSpot(Hct.fromInt(seed), dark, 0.0, '2021')`, and
// every role as `MaterialDynamicColors[role].getArgb(scheme)` (its "inverseOnSurface" stored as
// onInverseSurface). That library solves HCT to sRGB by its own iteration, which lands on the
// neighbouring 8-bit value for about one colour in a hundred; a channel may differ by 1.

namespace {

using Member = QColor ColorScheme::*;

// Role name in the JSON paired with the member it is compared against. The count must equal the
// golden colour count checked in the test, so a role added to both ColorScheme and the JSON must
// also be added here.
const std::pair<const char *, Member> kRoles[] = {
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"tertiary", &ColorScheme::tertiary},
    {"onTertiary", &ColorScheme::onTertiary},
    {"tertiaryContainer", &ColorScheme::tertiaryContainer},
    {"onTertiaryContainer", &ColorScheme::onTertiaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"errorContainer", &ColorScheme::errorContainer},
    {"onErrorContainer", &ColorScheme::onErrorContainer},
    {"surface", &ColorScheme::surface},
    {"onSurface", &ColorScheme::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"onInverseSurface", &ColorScheme::onInverseSurface},
    {"inversePrimary", &ColorScheme::inversePrimary},
    {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
    {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
    {"surfaceContainer", &ColorScheme::surfaceContainer},
    {"surfaceContainerHigh", &ColorScheme::surfaceContainerHigh},
    {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
    {"surfaceDim", &ColorScheme::surfaceDim},
    {"surfaceBright", &ColorScheme::surfaceBright},
    {"shadow", &ColorScheme::shadow},
    {"scrim", &ColorScheme::scrim},
};

// Returns an empty array if the resource can't be opened or doesn't parse, so the data function's
// size check fails instead of quietly running no rows.
QJsonArray goldenSchemes()
{
    QFile file(QStringLiteral(":/tonal-spot-schemes.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// Largest gap in any single channel, alpha ignored: (10,20,30) against (11,20,28) gives 2.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

class TestColorScheme : public QObject {
    Q_OBJECT
private slots:
    void everyRoleMatchesTheReferenceLibrary_data()
    {
        QTest::addColumn<QJsonObject>("golden");
        const QJsonArray schemes = goldenSchemes();
        // At least twelve entries are required, so a missing or truncated resource is reported
        // rather than passing with too few rows.
        QVERIFY2(schemes.size() >= 12, "the golden schemes are missing from the test's resources");
        for (const QJsonValue &entry : schemes) {
            const QJsonObject object = entry.toObject();
            // Each row is named by the seed text plus " dark" or " light".
            const QString name =
                object[QLatin1String("seed")].toString() +
                (object[QLatin1String("dark")].toBool() ? QStringLiteral(" dark") : QStringLiteral(" light"));
            QTest::newRow(qPrintable(name)) << object;
        }
    }

    void everyRoleMatchesTheReferenceLibrary()
    {
        QFETCH(QJsonObject, golden);
        // The seed is a colour string parsed by QColor; an unparsable one fails here.
        const QColor seed(golden[QLatin1String("seed")].toString());
        QVERIFY(seed.isValid());
        const ColorScheme scheme = schemeFromSeed(seed.rgb(), golden[QLatin1String("dark")].toBool());
        const QJsonObject colours = golden[QLatin1String("colours")].toObject();
        // Same number of roles on both sides, so neither the table nor the JSON can silently skip
        // one.
        QCOMPARE(colours.size(), static_cast<qsizetype>(std::size(kRoles)));

        QStringList misses;
        int exact = 0;
        for (const auto &[role, member] : kRoles) {
            const QColor expected(colours[QLatin1String(role)].toString());
            QVERIFY2(expected.isValid(), role);
            const QColor actual = scheme.*member;
            // Every role must come out fully opaque.
            QCOMPARE(actual.alpha(), 255);
            const int distance = channelDistance(actual.rgb(), expected.rgb());
            exact += distance == 0;
            // Gaps of exactly 1 are tolerated, being counted only as not exact; anything larger is
            // collected and reported together.
            if (distance > 1)
                misses
                    << QStringLiteral("%1: %2, expected %3").arg(QLatin1String(role), actual.name(), expected.name());
        }
        QVERIFY2(misses.isEmpty(), qPrintable(misses.join(QStringLiteral("; "))));
        // Reports how many roles matched exactly, for information only.
        qInfo("%d of %d roles exact, the rest 1 off", exact, int(std::size(kRoles)));
    }

    void defaultBlueLightScheme()
    {
        // Fixed expectations for the default seed in light mode; shadow and scrim are plain black.
        const ColorScheme scheme = schemeFromSeed(kDefaultSeedColor, false);
        QCOMPARE(scheme.primary.name(), QStringLiteral("#36618e"));
        QCOMPARE(scheme.secondaryContainer.name(), QStringLiteral("#d7e3f7"));
        QCOMPARE(scheme.surfaceContainerLow.name(), QStringLiteral("#f2f3fa"));
        QCOMPARE(scheme.shadow, QColor(Qt::black));
        QCOMPARE(scheme.scrim, QColor(Qt::black));
    }

    void seedAlphaIsIgnored()
    {
        // A seed whose alpha byte is zero must give the same dark scheme as the default seed.
        QCOMPARE(schemeFromSeed(0x002196F3, true), schemeFromSeed(kDefaultSeedColor, true));
    }

    void hctRoundTripsEverySrgbColour_data()
    {
        QTest::addColumn<QRgb>("rgb");
        // Besides saturated and mid colours, the list includes the two ends of the grey axis and
        // values one step inside them, where rounding is most likely to slip.
        for (QRgb rgb : {0xFF000000u, 0xFFFFFFFFu, 0xFF777777u, 0xFF010101u, 0xFFFEFEFEu, 0xFFFF0000u, 0xFF00FF00u,
                         0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFF2196F3u, 0xFF795548u, 0xFF0A0500u})
            QTest::addRow("%06x", rgb & 0xFFFFFFu) << rgb;
    }

    void hctRoundTripsEverySrgbColour()
    {
        QFETCH(QRgb, rgb);
        const Hct hct = hctFromRgb(rgb);
        QVERIFY(hct.hue >= 0.0 && hct.hue < 360.0);
        QVERIFY(hct.chroma >= 0.0);
        QVERIFY(hct.tone >= 0.0 && hct.tone <= 100.0);
        // Compared as #rrggbb names, so the round trip must land on the same 8-bit channels.
        QCOMPARE(QColor(rgbFromHct(hct)).name(), QColor(rgb).name());
    }

    void hctKnownValues_data()
    {
        // Hue, chroma and tone as the reference library gives them.
        QTest::addColumn<QRgb>("rgb");
        QTest::addColumn<Hct>("expected");
        QTest::newRow("red") << QRgb(0xFFFF0000) << Hct{27.4082, 113.3579, 53.2329};
        QTest::newRow("blue") << QRgb(0xFF0000FF) << Hct{282.7882, 87.2307, 32.3026};
        QTest::newRow("default seed") << kDefaultSeedColor << Hct{253.7172, 59.8558, 60.4333};
        // Not fully adapted to D65, the model leaves greys a little chroma.
        QTest::newRow("grey") << QRgb(0xFF808080) << Hct{209.4938, 1.8960, 53.5850};
        QTest::newRow("white") << QRgb(0xFFFFFFFF) << Hct{209.4920, 2.8690, 100.0};
        // Black must give zero hue and zero chroma.
        QTest::newRow("black") << QRgb(0xFF000000) << Hct{0.0, 0.0, 0.0};
    }

    void hctKnownValues()
    {
        QFETCH(QRgb, rgb);
        QFETCH(Hct, expected);
        const Hct actual = hctFromRgb(rgb);
        // A failing row's message shows all three computed values at once.
        const QString text = QStringLiteral("%1 %2 %3").arg(actual.hue).arg(actual.chroma).arg(actual.tone);
        QVERIFY2(std::abs(actual.hue - expected.hue) < 0.001, qPrintable(text));
        QVERIFY2(std::abs(actual.chroma - expected.chroma) < 0.001, qPrintable(text));
        QVERIFY2(std::abs(actual.tone - expected.tone) < 0.001, qPrintable(text));
    }

    void chromaBeyondTheGamutGivesTheMostColourfulShownAtThatTone_data()
    {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("tone");
        // Hues around the circle, including both sides of 0/360, each at a dark, a middle and a
        // light tone.
        for (double hue : {0.0, 27.0, 110.0, 142.0, 209.0, 282.0, 359.0})
            for (double tone : {5.0, 50.0, 95.0})
                QTest::addRow("h%g t%g", hue, tone) << hue << tone;
    }

    void chromaBeyondTheGamutGivesTheMostColourfulShownAtThatTone()
    {
        QFETCH(double, hue);
        QFETCH(double, tone);
        // Chroma 250 is beyond any sRGB colour (red reaches about 113), so the conversion must
        // settle on what is reachable.
        const Hct shown = hctFromRgb(rgbFromHct({hue, 250.0, tone}));
        QVERIFY2(std::abs(shown.tone - tone) < 0.5, qPrintable(QString::number(shown.tone)));
        // std::remainder wraps the difference into -180 to 180, so an asked hue of 359 and a shown
        // hue of 1 count as 2 apart, not 358.
        const double hueGap = std::abs(std::remainder(shown.hue - hue, 360.0));
        QVERIFY2(hueGap < 5.0, qPrintable(QString::number(shown.hue)));
        // The result keeps some colour and is not pushed down to grey.
        QVERIFY(shown.chroma > 3.0);
        // Asking for exactly the chroma that came back changes nothing.
        QVERIFY(channelDistance(rgbFromHct({hue, 250.0, tone}), rgbFromHct({hue, shown.chroma, tone})) <= 1);
    }

    void chooseScheme_data()
    {
        QTest::addColumn<std::optional<QRgb>>("primaryColor");
        QTest::addColumn<std::optional<DynamicColors>>("dynamicColors");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("seed");

        // Different light and dark platform colours, so the platform rows show which of the two
        // was picked.
        const DynamicColors platform{QColor(0xFF4CAF50), QColor(0xFF9C27B0)};
        for (bool dark : {false, true}) {
            const char *mode = dark ? "dark" : "light";
            QTest::addRow("nothing chosen, %s: default blue", mode)
                << std::optional<QRgb>() << std::optional<DynamicColors>() << dark << kDefaultSeedColor;
            QTest::addRow("primary colour, %s", mode)
                << std::optional<QRgb>(0xFFE91E63) << std::optional<DynamicColors>() << dark << QRgb(0xFFE91E63);
            QTest::addRow("primary colour beats the platform's, %s", mode)
                << std::optional<QRgb>(0xFFE91E63) << std::optional(platform) << dark << QRgb(0xFFE91E63);
            QTest::addRow("platform colours, %s", mode)
                << std::optional<QRgb>() << std::optional(platform) << dark << (dark ? platform.dark : platform.light).rgb();
        }
    }

    void chooseScheme()
    {
        QFETCH(std::optional<QRgb>, primaryColor);
        QFETCH(std::optional<DynamicColors>, dynamicColors);
        QFETCH(bool, dark);
        QFETCH(QRgb, seed);
        const ColorScheme chosen = kestrine::chooseScheme(primaryColor, dynamicColors, dark);
        QCOMPARE(chosen, schemeFromSeed(seed, dark));
        // The same seed at the opposite brightness must differ, which proves the dark flag was
        // used.
        QVERIFY(chosen != schemeFromSeed(seed, !dark));
        // The candidates differ, so the comparison above tells which one was taken.
        for (QRgb other : {kDefaultSeedColor, QRgb(0xFFE91E63), QRgb(0xFF4CAF50), QRgb(0xFF9C27B0)})
            if (other != seed)
                QVERIFY(chosen != schemeFromSeed(other, dark));
    }
};

QTEST_GUILESS_MAIN(TestColorScheme)
#include "tst_colorscheme.moc"
