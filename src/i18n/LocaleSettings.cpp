/*
 * Keeps a translation tree per loaded locale, and which locale is current. English is parsed in
 * the constructor, so an en tree always exists and currentTranslations falls back to it. Other
 * locales go through the loader once, and their parsed texts are cached in m_units.
 * loadLocaleTexts marks a locale as loading, so concurrent callers wait on loadSettled instead of
 * loading twice, and it records the failure text for them. setLocale pins a choice and stops
 * following the device, useDeviceLocale resumes following it, and a device change applies only
 * while following is on.
 */
#include "LocaleSettings.h"

#include "AppLocaleUtils.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"


#include <qcoro/qcorosignal.h>

namespace kestrine {

namespace {

// The category under which detached device-change failures and start-up load failures are logged.
constexpr Logger log{"Translations"};

} // namespace

LocaleSettings::LocaleSettings(TextUnitLoader loader, std::shared_ptr<DeviceLocaleSource> device, QObject *parent)
    : QObject(parent), m_loader(std::move(loader)), m_device(std::move(device)), m_english(bundledEnglishTexts())
{
    m_translationMap[AppLocale::en] =
        std::make_shared<const Translations>(TranslationMetadata{AppLocale::en, {}, std::nullopt}, m_english, m_english);
    // Device changes run detached from the signal, so a failure is logged rather than reaching the
    // event loop.
    connect(m_device.get(), &DeviceLocaleSource::preferredLocalesChanged, this, [this] {
        if (m_listensToDeviceLocale)
            runDetached(log, QStringLiteral("Following the device language failed"),
                        [this] { return followDevice(); });
    });
}

// A language file still loading (the program quits during start-up) ends now, while it can.
LocaleSettings::~LocaleSettings() { m_stop.stop(); }

QCoro::Task<std::shared_ptr<const Translations>>
LocaleSettings::createTranslations(AppLocale locale, QHash<QString, QString> overrides,
                                   std::optional<PluralResolver> resolver)
{
    // English reuses the texts parsed at construction and never calls the loader.
    std::shared_ptr<const LocaleTexts> unit = m_english;
    if (locale != AppLocale::en) {
        if (const auto it = m_units.find(locale); it != m_units.end()) {
            unit = it->second;
        } else {
            // Cached only when the loader returns; if it throws, m_units is untouched and a later
            // call tries again.
            unit = co_await m_loader(locale, m_stop);
            m_units[locale] = unit;
        }
    }
    co_return std::make_shared<const Translations>(
        TranslationMetadata{locale, std::move(overrides), std::move(resolver)}, unit, m_english);
}

QCoro::Task<> LocaleSettings::loadLocaleTexts(AppLocale locale)
{
    if (isLoaded(locale))
        co_return;
    if (isLoading(locale)) {
        // A loop, because loadSettled fires for every locale; the waiter checks again until its
        // own locale has settled.
        while (isLoading(locale))
            co_await qCoro(this, &LocaleSettings::loadSettled);
        if (!isLoaded(locale))
            throw TextLoadError(m_loadErrors[locale].toStdString());
        co_return;
    }

    m_loadingLocales.insert(locale);
    std::shared_ptr<const Translations> tree;
    try {
        // On failure the error text is kept so that callers waiting on the same locale can throw
        // it too.
        tree = co_await createTranslations(locale, {}, std::nullopt);
    } catch (const std::exception &e) {
        m_loadErrors[locale] = QString::fromUtf8(e.what());
    }
    // With no tree stored the locale stays unloaded, and currentTranslations keeps returning
    // English while it is current.
    if (tree)
        m_translationMap[locale] = tree;
    m_loadingLocales.erase(locale);
    // Emitted after the loading mark is cleared, so woken waiters see the locale as settled.
    emit loadSettled(locale);
    if (!tree)
        throw TextLoadError(m_loadErrors[locale].toStdString());
}

QCoro::Task<> LocaleSettings::preloadTranslations()
{
    // Loads the locales one after another; the first failure ends the loop and reaches the caller.
    for (AppLocale locale : allLocales())
        co_await loadLocaleTexts(locale);
}

void LocaleSettings::makeCurrent(AppLocale locale)
{
    // Choosing the current locale again emits nothing.
    if (locale == m_currentLocale)
        return;
    m_currentLocale = locale;
    emit currentLocaleChanged(locale);
}

QCoro::Task<AppLocale> LocaleSettings::setLocale(AppLocale locale)
{
    co_await loadLocaleTexts(locale);
    makeCurrent(locale);
    // Reached only after a successful load; a failed load throws first and leaves following as it
    // was.
    m_listensToDeviceLocale = false;
    co_return locale;
}

QCoro::Task<AppLocale> LocaleSettings::setLocaleRaw(QString tag) { co_return co_await setLocale(parseTag(tag)); }

AppLocale LocaleSettings::deviceLocale() const
{
    // Both start-up and a later change read the device locale the same way, so a system change
    // to "in-ID" gives Indonesian just as it would at start.
    const QStringList preferred = m_device->preferredLocales();
    // Only the first preferred language is matched; an empty list gives en.
    return preferred.isEmpty() ? AppLocale::en : matchDeviceLocale(preferred.first());
}

QCoro::Task<AppLocale> LocaleSettings::useDeviceLocale()
{
    const AppLocale locale = deviceLocale();
    co_await loadLocaleTexts(locale);
    makeCurrent(locale);
    m_listensToDeviceLocale = true;
    co_return locale;
}

QCoro::Task<> LocaleSettings::followDevice()
{
    const AppLocale locale = deviceLocale();
    co_await loadLocaleTexts(locale);
    // The user may have chosen a language while the file was read.
    if (m_listensToDeviceLocale)
        makeCurrent(locale);
}

QCoro::Task<> LocaleSettings::setPluralResolver(AppLocale locale, PluralResolver resolver)
{
    co_await loadLocaleTexts(locale);
    // Keeps the overrides and rebuilds the tree with the new resolver; the texts come from the
    // cache, so no file is read again.
    const QHash<QString, QString> overrides = m_translationMap.at(locale)->metadata().overrides;
    m_translationMap[locale] = co_await createTranslations(locale, overrides, std::move(resolver));
    emit translationsReplaced(locale);
}

std::shared_ptr<const Translations> LocaleSettings::currentTranslations() const
{
    const auto tree = loadedTranslations(m_currentLocale);
    // While the current locale has no tree, the en tree made in the constructor is returned.
    return tree ? tree : m_translationMap.at(AppLocale::en);
}

std::shared_ptr<const Translations> LocaleSettings::loadedTranslations(AppLocale locale) const
{
    const auto it = m_translationMap.find(locale);
    return it == m_translationMap.end() ? nullptr : it->second;
}

QCoro::Task<> installStartupPluralRules(LocaleSettings &settings)
{
    for (AppLocale locale : allLocales()) {
        // en and de keep their trees as they are; every other locale is loaded here and gets
        // startupPluralRule.
        if (locale == AppLocale::en || locale == AppLocale::de)
            continue;
        // One locale whose file is damaged must not stop the program; it keeps showing English.
        try {
            co_await settings.setPluralResolver(locale, startupPluralRule);
        } catch (const std::exception &e) {
            log.warning(QStringLiteral("Loading the %1 texts failed").arg(localeTag(locale)), QString::fromUtf8(e.what()));
        }
    }
}

} // namespace kestrine
