#pragma once

#include "ui/common/ColorScheme.h"

#include "core/records/DeviceInfo.h"
#include "core/records/Enums.h"
#include "core/startup/Platform.h"

#include <QColor>
#include <QObject>
#include <QVariantAnimation>

#include <chrono>
#include <optional>

namespace kestrine {

class LocaleSettings;
class SettingsNotifier;

// What the theme is made from.
struct ThemeInputs {
    ThemeMode mode = ThemeMode::system;
    std::optional<std::int64_t> primaryColor; // 32-bit ARGB
    std::optional<DynamicColors> dynamicColors;
    AppLocale locale = AppLocale::en;
    // The desktop's own brightness, for ThemeMode::system.
    bool systemDark = false;

    bool operator==(const ThemeInputs &) const = default;
};

bool isDarkTheme(const ThemeInputs &inputs);

// Windows picks a font per script; every other desktop keeps the toolkit's default (empty).
QString themeFontFamily(AppLocale locale, Platform platform = buildPlatform());

// The one theme of the window: the colour roles of the chosen scheme for QML, and whether it is
// dark (the Material style's theme follows it). A change of the inputs moves every colour to its
// new value over 200 ms, linearly.
class Theme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY changed)
    // The corner radius of every outlined input field.
    Q_PROPERTY(int inputRadius READ inputRadius CONSTANT)

    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor onPrimary READ onPrimary NOTIFY changed)
    Q_PROPERTY(QColor primaryContainer READ primaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onPrimaryContainer READ onPrimaryContainer NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor onSecondary READ onSecondary NOTIFY changed)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onSecondaryContainer READ onSecondaryContainer NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor onTertiary READ onTertiary NOTIFY changed)
    Q_PROPERTY(QColor tertiaryContainer READ tertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor onTertiaryContainer READ onTertiaryContainer NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor onError READ onError NOTIFY changed)
    Q_PROPERTY(QColor errorContainer READ errorContainer NOTIFY changed)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceVariant READ surfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor outlineVariant READ outlineVariant NOTIFY changed)
    Q_PROPERTY(QColor inverseSurface READ inverseSurface NOTIFY changed)
    Q_PROPERTY(QColor onInverseSurface READ onInverseSurface NOTIFY changed)
    Q_PROPERTY(QColor inversePrimary READ inversePrimary NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLowest READ surfaceContainerLowest NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerLow READ surfaceContainerLow NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh NOTIFY changed)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest NOTIFY changed)
    Q_PROPERTY(QColor surfaceDim READ surfaceDim NOTIFY changed)
    Q_PROPERTY(QColor surfaceBright READ surfaceBright NOTIFY changed)
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    Q_PROPERTY(QColor scrim READ scrim NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kChangeDuration{200};

    explicit Theme(ThemeInputs inputs, QObject *parent = nullptr);

    // Rebuilds from new inputs; the colours move to the new scheme over the change duration.
    void setInputs(const ThemeInputs &inputs);
    const ThemeInputs &inputs() const { return m_inputs; }
    // The scheme the colours are moving to (or show, once the change has run).
    const ColorScheme &scheme() const { return m_target; }
    const ColorScheme &shown() const { return m_shown; }

    // From now on rebuilds on a change of the theme mode, the primary colour, the locale and the
    // desktop's brightness.
    void follow(SettingsNotifier &settings, LocaleSettings &locales);

    bool dark() const { return m_dark; }
    QString fontFamily() const { return m_fontFamily; }
    int inputRadius() const { return 5; }

#define KESTRINE_THEME_ROLE(role)                                                                                      \
    QColor role() const { return m_shown.role; }
    KESTRINE_THEME_ROLE(primary)
    KESTRINE_THEME_ROLE(onPrimary)
    KESTRINE_THEME_ROLE(primaryContainer)
    KESTRINE_THEME_ROLE(onPrimaryContainer)
    KESTRINE_THEME_ROLE(secondary)
    KESTRINE_THEME_ROLE(onSecondary)
    KESTRINE_THEME_ROLE(secondaryContainer)
    KESTRINE_THEME_ROLE(onSecondaryContainer)
    KESTRINE_THEME_ROLE(tertiary)
    KESTRINE_THEME_ROLE(onTertiary)
    KESTRINE_THEME_ROLE(tertiaryContainer)
    KESTRINE_THEME_ROLE(onTertiaryContainer)
    KESTRINE_THEME_ROLE(error)
    KESTRINE_THEME_ROLE(onError)
    KESTRINE_THEME_ROLE(errorContainer)
    KESTRINE_THEME_ROLE(onErrorContainer)
    KESTRINE_THEME_ROLE(surface)
    KESTRINE_THEME_ROLE(onSurface)
    KESTRINE_THEME_ROLE(surfaceVariant)
    KESTRINE_THEME_ROLE(onSurfaceVariant)
    KESTRINE_THEME_ROLE(outline)
    KESTRINE_THEME_ROLE(outlineVariant)
    KESTRINE_THEME_ROLE(inverseSurface)
    KESTRINE_THEME_ROLE(onInverseSurface)
    KESTRINE_THEME_ROLE(inversePrimary)
    KESTRINE_THEME_ROLE(surfaceContainerLowest)
    KESTRINE_THEME_ROLE(surfaceContainerLow)
    KESTRINE_THEME_ROLE(surfaceContainer)
    KESTRINE_THEME_ROLE(surfaceContainerHigh)
    KESTRINE_THEME_ROLE(surfaceContainerHighest)
    KESTRINE_THEME_ROLE(surfaceDim)
    KESTRINE_THEME_ROLE(surfaceBright)
    KESTRINE_THEME_ROLE(shadow)
    KESTRINE_THEME_ROLE(scrim)
#undef KESTRINE_THEME_ROLE

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(double progress);

    ThemeInputs m_inputs;
    bool m_dark = false;
    QString m_fontFamily;
    ColorScheme m_from;
    ColorScheme m_target;
    ColorScheme m_shown;
    QVariantAnimation m_change;
};

// Whether the desktop's palette is a dark one (light text on a dark window).
bool desktopPrefersDark();

} // namespace kestrine
