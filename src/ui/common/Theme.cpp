/*
 * Builds the window's theme from its inputs. Darkness and font follow the inputs at once, while
 * the colour scheme is chosen from the seed colour, dynamic colours and darkness and then
 * animated. setInputs takes the shown colours as the start, picks a new target and restarts a
 * 0-to-1 animation whose steps blend every role. follow ties the inputs to settings, locale and
 * desktop palette changes.
 */
#include "ui/common/Theme.h"

#include "core/prefs/Settings.h"
#include "i18n/LocaleSettings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace kestrine {

namespace {

// Every colour role of ColorScheme, so step can blend the whole scheme in one loop; a role left
// out of this list keeps the value it had at construction.
constexpr QColor ColorScheme::*kRoles[] = {
    &ColorScheme::primary,         &ColorScheme::onPrimary,        &ColorScheme::primaryContainer,
    &ColorScheme::onPrimaryContainer, &ColorScheme::secondary,     &ColorScheme::onSecondary,
    &ColorScheme::secondaryContainer, &ColorScheme::onSecondaryContainer, &ColorScheme::tertiary,
    &ColorScheme::onTertiary,      &ColorScheme::tertiaryContainer, &ColorScheme::onTertiaryContainer,
    &ColorScheme::error,           &ColorScheme::onError,          &ColorScheme::errorContainer,
    &ColorScheme::onErrorContainer, &ColorScheme::surface,         &ColorScheme::onSurface,
    &ColorScheme::surfaceVariant,  &ColorScheme::onSurfaceVariant, &ColorScheme::outline,
    &ColorScheme::outlineVariant,  &ColorScheme::inverseSurface,   &ColorScheme::onInverseSurface,
    &ColorScheme::inversePrimary,  &ColorScheme::surfaceContainerLowest, &ColorScheme::surfaceContainerLow,
    &ColorScheme::surfaceContainer, &ColorScheme::surfaceContainerHigh, &ColorScheme::surfaceContainerHighest,
    &ColorScheme::surfaceDim,      &ColorScheme::surfaceBright,    &ColorScheme::shadow,
    &ColorScheme::scrim,
};

// A linear blend of each channel, alpha included: red 0.2 to 0.6 at t 0.5 gives 0.4, t 0 gives
// from and t 1 gives to.
QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto channel = [t](float a, float b) { return a + static_cast<float>(t) * (b - a); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

ColorScheme schemeOf(const ThemeInputs &inputs)
{
    std::optional<QRgb> seed;
    if (inputs.primaryColor)
        seed = static_cast<QRgb>(*inputs.primaryColor & 0xFFFFFFFF);
    return chooseScheme(seed, inputs.dynamicColors, isDarkTheme(inputs));
}

} // namespace

bool isDarkTheme(const ThemeInputs &inputs)
{
    switch (inputs.mode) {
    case ThemeMode::light: return false;
    case ThemeMode::dark: return true;
    case ThemeMode::system: break;
    }
    return inputs.systemDark;
}

QString themeFontFamily(AppLocale locale, Platform platform)
{
    if (platform != Platform::windows)
        return {};
    switch (locale) {
    case AppLocale::ja: return QStringLiteral("Yu Gothic UI");
    case AppLocale::ko: return QStringLiteral("Malgun Gothic");
    case AppLocale::zhHans: return QStringLiteral("Microsoft YaHei UI");
    case AppLocale::zhHant: return QStringLiteral("Microsoft JhengHei UI");
    default: return QStringLiteral("Segoe UI Variable Display");
    }
}

bool desktopPrefersDark()
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

Theme::Theme(ThemeInputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_dark(isDarkTheme(m_inputs)),
      m_fontFamily(themeFontFamily(m_inputs.locale)), m_target(schemeOf(m_inputs)), m_shown(m_target)
{
    m_change.setDuration(static_cast<int>(kChangeDuration.count()));
    m_change.setStartValue(0.0);
    m_change.setEndValue(1.0);
    m_change.setEasingCurve(QEasingCurve::Linear);
    connect(&m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { step(value.toDouble()); });
}

void Theme::setInputs(const ThemeInputs &inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    m_dark = isDarkTheme(inputs);
    m_fontFamily = themeFontFamily(inputs.locale);
    // Starting from the shown colours rather than the old target lets a change during a running
    // animation continue from the in-between colours without a jump.
    m_from = m_shown;
    m_target = schemeOf(inputs);
    // start does nothing on a running animation, so it is stopped first to restart from 0.
    m_change.stop();
    m_change.start();
    emit changed();
}

void Theme::step(double progress)
{
    for (QColor ColorScheme::*role : kRoles)
        m_shown.*role = progress >= 1.0 ? m_target.*role : mix(m_from.*role, m_target.*role, progress);
    emit changed();
}

void Theme::follow(SettingsNotifier &settings, LocaleSettings &locales)
{
    // Starts from the current inputs, so systemDark and dynamic colours survive a settings or
    // locale change.
    const auto rebuild = [this, &settings, &locales] {
        ThemeInputs next = m_inputs;
        next.mode = settings.state().themeMode;
        next.primaryColor = settings.state().primaryColor;
        next.locale = locales.currentLocale();
        setInputs(next);
    };
    connect(&settings, &Notifier::changed, this, rebuild);
    connect(&locales, &LocaleSettings::currentLocaleChanged, this, rebuild);
    // Run once now so the theme matches the current settings at once; setInputs ignores it when
    // nothing differs.
    rebuild();
    // qGuiApp is null without a QGuiApplication, and then palette changes are not followed.
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

bool Theme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) {
        ThemeInputs next = m_inputs;
        next.systemDark = desktopPrefersDark();
        setInputs(next);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrine
