#pragma once

#include "DeviceLocaleSource.h"
#include "LanguageFiles.h"

#include "i18n/Translations.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace kestrine {

// Owns the loaded text trees and the choice of locale. Only English is read at creation; every
// other locale's file is read on first need and kept for the rest of the run.
class LocaleSettings : public QObject {
    Q_OBJECT
public:
    // A load still under way when the settings go ends with StoppedError once `stop` is stopped.
    using TextUnitLoader =
        std::function<QCoro::Task<std::shared_ptr<const LocaleTexts>>(AppLocale, const StopSource &stop)>;

    explicit LocaleSettings(TextUnitLoader loader = loadBundledTexts,
                            std::shared_ptr<DeviceLocaleSource> device = systemLocaleSource(),
                            QObject *parent = nullptr);
    ~LocaleSettings() override;

    // A new tree of the locale, reading its language file first when it has not been read yet.
    QCoro::Task<std::shared_ptr<const Translations>> createTranslations(AppLocale locale,
                                                                        QHash<QString, QString> overrides,
                                                                        std::optional<PluralResolver> resolver);
    // Returns when the locale's tree is in the map. A caller that arrives while the same locale
    // is being loaded waits for that load instead of starting a second one; a failed load
    // fails for every waiter.
    QCoro::Task<> loadLocaleTexts(AppLocale locale);
    QCoro::Task<> preloadTranslations();
    QCoro::Task<AppLocale> setLocale(AppLocale locale);
    QCoro::Task<AppLocale> setLocaleRaw(QString tag);
    QCoro::Task<AppLocale> useDeviceLocale();
    // Replaces the locale's tree by one with the rule; trees handed out before keep the old one.
    QCoro::Task<> setPluralResolver(AppLocale locale, PluralResolver resolver);

    // The current locale's tree, English while it is not loaded; never waits.
    std::shared_ptr<const Translations> currentTranslations() const;
    // The locale's tree when it is loaded, else none.
    std::shared_ptr<const Translations> loadedTranslations(AppLocale locale) const;
    bool isLoaded(AppLocale locale) const { return m_translationMap.contains(locale); }
    bool isLoading(AppLocale locale) const { return m_loadingLocales.contains(locale); }
    AppLocale currentLocale() const { return m_currentLocale; }
    bool listensToDeviceLocale() const { return m_listensToDeviceLocale; }

signals:
    void currentLocaleChanged(AppLocale locale);
    // The tree of a loaded locale was rebuilt (a new plural rule).
    void translationsReplaced(AppLocale locale);
    // A load of the locale ended, successfully or not.
    void loadSettled(AppLocale locale);

private:
    void makeCurrent(AppLocale locale);
    AppLocale deviceLocale() const;
    QCoro::Task<> followDevice();

    TextUnitLoader m_loader;
    StopSource m_stop;
    std::shared_ptr<DeviceLocaleSource> m_device;
    std::shared_ptr<const LocaleTexts> m_english;
    std::map<AppLocale, std::shared_ptr<const LocaleTexts>> m_units;
    std::map<AppLocale, QString> m_loadErrors;

    std::map<AppLocale, std::shared_ptr<const Translations>> m_translationMap;
    std::set<AppLocale> m_loadingLocales;
    bool m_listensToDeviceLocale = false;
    AppLocale m_currentLocale = AppLocale::en;
};

// Gives each locale except en and de the start-up plural rule, one locale after the other; this
// is also what loads those 20 locales at start. A locale that fails to load is logged and skipped.
QCoro::Task<> installStartupPluralRules(LocaleSettings &settings);

} // namespace kestrine
