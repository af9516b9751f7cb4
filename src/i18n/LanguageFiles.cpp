/*
 * Reads the shipped JSON language files from Qt resources and parses them into LocaleTexts.
 * English is read and parsed at once, with the extra true flag. Other locales are parsed inside a
 * stoppable coroutine that first yields to the event loop.
 */
#include "LanguageFiles.h"

#include <QFile>

#include <chrono>

namespace kestrine {

QString languageFileResource(AppLocale locale)
{
    return QStringLiteral(":/assets/i18n/%1.json").arg(localeTag(locale));
}

QByteArray readLanguageFile(AppLocale locale)
{
    QFile file(languageFileResource(locale));
    if (!file.open(QIODevice::ReadOnly))
        throw TextLoadError(QStringLiteral("No language file for %1: %2").arg(localeTag(locale), file.errorString())
                                .toStdString());
    return file.readAll();
}

std::shared_ptr<const LocaleTexts> bundledEnglishTexts()
{
    return std::make_shared<const LocaleTexts>(
        LocaleTexts::parse(readLanguageFile(AppLocale::en), languageFileResource(AppLocale::en), true));
}

QCoro::Task<std::shared_ptr<const LocaleTexts>> loadBundledTexts(AppLocale locale, const StopSource &stop)
{
    // A zero-length sleep still suspends until the timer fires, and throws StoppedError if stop
    // already is or becomes stopped.
    co_await sleepFor(std::chrono::milliseconds(0), stop);
    co_return std::make_shared<const LocaleTexts>(
        LocaleTexts::parse(readLanguageFile(locale), languageFileResource(locale)));
}

} // namespace kestrine
