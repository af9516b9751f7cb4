#pragma once

#include "support/AwaitTask.h"

#include "i18n/LocaleSettings.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace kestrine::test {

// Small language files for locales whose real files are not part of these tests.
inline QByteArray fixtureFile(AppLocale locale)
{
    switch (locale) {
    case AppLocale::de:
        return R"j({"languageName": "Deutsch", "gallery": {"trash": "Papierkorb"},
                   "messages": {"movedToTrash": {"one": "In den Papierkorb verschoben",
                                                 "other": "({count}) In den Papierkorb verschoben"}},
                   "errors": {"offline": "{name} ist offline"}})j";
    case AppLocale::fr:
        return R"j({"messages": {"movedToTrash": {"one": "Déplacé à la corbeille",
                                                 "other": "({count}) Déplacés à la corbeille"}}})j";
    case AppLocale::ru:
        return R"j({"messages": {"movedToTrash": {"one": "Перемещено в Корзину",
                                                 "other": "Перемещено в Корзину ({count})"}}})j";
    case AppLocale::ja:
        return R"j({"messages": {"movedToTrash": {"one": "ゴミ箱に移動されました",
                                                 "other": "({count}) 個をゴミ箱に移動しました"}}})j";
    case AppLocale::ar:
        return R"j({"messages": {"movedToTrash": {"one": "المحول إلى السلة", "other": "المحول إلى السلة ({count})"},
                                "imagesAdded": {"one": "تمت إضافة صورة", "other": "تمت إضافة {count} صور"}}})j";
    case AppLocale::fi:
        // Leaves out errors.offline (English shows) and has an empty review marker of its own.
        return R"j({"messages": {"movedToTrash": {"one": "Siirrettiin roskakoriin",
                                                 "other": "{count} siirrettiin roskakoriin"}},
                   "errors": {"busy": "{name}: Varattu"},
                   "translationNotice": {"reviewed": ""}})j";
    default:
        return R"j({"languageName": "Fixture"})j";
    }
}

// A loader over the fixture files that counts its parses and, like the real one, returns only
// after a turn of the event loop.
struct CountingLoader {
    std::shared_ptr<std::map<AppLocale, int>> parses = std::make_shared<std::map<AppLocale, int>>();
    std::shared_ptr<std::set<AppLocale>> failing = std::make_shared<std::set<AppLocale>>();

    LocaleSettings::TextUnitLoader loader() const
    {
        return [parses = parses, failing = failing](AppLocale locale, const StopSource &stop)
                   -> QCoro::Task<std::shared_ptr<const LocaleTexts>> {
            co_await sleepFor(std::chrono::milliseconds(1), stop);
            ++(*parses)[locale];
            if (failing->contains(locale))
                throw TextLoadError("fixture file is broken");
            co_return std::make_shared<const LocaleTexts>(
                LocaleTexts::parse(fixtureFile(locale), localeTag(locale)));
        };
    }
    int parsesOf(AppLocale locale) const { return parses->contains(locale) ? parses->at(locale) : 0; }
};

// Lets a QML test switch the locale as the language dialog would.
class LocaleSwitch : public QObject {
    Q_OBJECT
public:
    explicit LocaleSwitch(LocaleSettings &settings) : m_settings(settings) {}
    Q_INVOKABLE void setLocale(const QString &tag) { m_settings.setLocaleRaw(tag); }

private:
    LocaleSettings &m_settings;
};

class FakeDeviceLocales : public DeviceLocaleSource {
public:
    QStringList locales;
    QStringList preferredLocales() const override { return locales; }
    void change(QStringList next)
    {
        locales = std::move(next);
        emit preferredLocalesChanged();
    }
};

} // namespace kestrine::test
