#pragma once

#include "LocaleTexts.h"

#include "core/records/Enums.h"
#include "core/state/Stopping.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kestrine {

// ":/assets/i18n/<tag>.json": the shipped language file of a locale. Built from the enum's tag
// only, never from a stored preference text, so no stored value can name another resource.
QString languageFileResource(AppLocale locale);

// The whole file as shipped; throws TextLoadError when the build carries no file for the locale.
QByteArray readLanguageFile(AppLocale locale);

// The English texts, every key present; read at once because everything falls back to them.
std::shared_ptr<const LocaleTexts> bundledEnglishTexts();

// Another locale's texts, read after one turn of the event loop so that loading the locales one
// after the other at start-up leaves room for the window between them.
QCoro::Task<std::shared_ptr<const LocaleTexts>> loadBundledTexts(AppLocale locale, const StopSource &stop);

} // namespace kestrine
