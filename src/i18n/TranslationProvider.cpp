/*
 * Exposes the current Translations tree to QML. publish() converts each new tree into nested
 * QVariantMaps once and emits translationsChanged, so bindings on texts.tr re-evaluate. Locale
 * switches start rebuild(), which waits for the locale's texts and then republishes. A rebuilt
 * tree for the shown locale is published directly. format and plural let QML fill texts with the
 * same substitution and the same plural rule as C++. translationsOf finds the provider through the
 * QML context chain.
 */
#include "TranslationProvider.h"

#include "AppLocaleUtils.h"

#include "core/startup/Logging.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <stdexcept>

namespace kestrine {

namespace {

const QString contextName = QStringLiteral("texts");

constexpr Logger log{"Translations"};

TextParams textParams(const QVariantMap &params)
{
    TextParams out;
    for (auto it = params.begin(); it != params.end(); ++it) {
        // A whole number arrives from JavaScript as a double; written through toString it keeps
        // plain decimal digits and no grouping, as on the C++ side.
        out.append({it.key(), it.value().toString()});
    }
    return out;
}

// A form that is present with a non-string value still counts as present, converted through
// toString.
std::optional<QString> formOf(const QVariantMap &forms, const char *name)
{
    const auto it = forms.find(QLatin1String(name));
    if (it == forms.end())
        return std::nullopt;
    return it->toString();
}

// Absent forms are left out of the map rather than stored as null, so formOf reads them back as
// absent.
QVariant formsToVariant(const PluralForms &forms)
{
    QVariantMap map;
    const std::pair<const char *, const std::optional<QString> *> named[] = {
        {"zero", &forms.zero}, {"one", &forms.one},   {"two", &forms.two},
        {"few", &forms.few},   {"many", &forms.many}, {"other", &forms.other}};
    for (const auto &[name, form] : named) {
        if (*form)
            map.insert(QLatin1String(name), **form);
    }
    return map;
}

// Recursive. For ["a","b","c"] it copies map["a"], inserts into that copy's "b", then writes each
// copy back on the way out, because value() returns a copy.
void insertAt(QVariantMap &map, const QStringList &path, qsizetype index, const QVariant &value)
{
    if (index == path.size() - 1) {
        map.insert(path[index], value);
        return;
    }
    QVariantMap child = map.value(path[index]).toMap();
    insertAt(child, path, index + 1, value);
    map.insert(path[index], child);
}

} // namespace

QVariantMap toVariantMap(const TextTree &tree)
{
    QVariantMap map;
    for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
        const auto key = static_cast<TextKey>(i);
        QVariant value;
        switch (kTextKeys[i].kind) {
        case TextKind::plain:
        case TextKind::parameter: value = tree.text(key); break;
        case TextKind::list: value = tree.list(key); break;
        case TextKind::plural: value = formsToVariant(tree.pluralForms(key)); break;
        }
        // "errors.offline" lands at map["errors"]["offline"]; siblings that share a prefix merge
        // into one child map.
        insertAt(map, QString::fromLatin1(kTextKeys[i].path).split(QLatin1Char('.')), 0, value);
    }
    return map;
}

TranslationProvider::TranslationProvider(LocaleSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    // Shows what is current now, which is English while the locale is unloaded; later switches go
    // through rebuild.
    publish(settings.currentTranslations());
    // The rebuild task is not awaited. When its load ends it publishes whatever locale is current
    // then, which may not be the one it started for.
    connect(&settings, &LocaleSettings::currentLocaleChanged, this, [this](AppLocale locale) { rebuild(locale); });
    connect(&settings, &LocaleSettings::translationsReplaced, this, [this](AppLocale locale) {
        // Rebuilt trees of other locales are ignored, since only the shown tree is mirrored.
        if (locale == m_tree->locale())
            publish(m_settings.loadedTranslations(locale));
    });
}

QCoro::Task<> TranslationProvider::rebuild(AppLocale locale)
{
    try {
        co_await m_settings.loadLocaleTexts(locale);
    } catch (const std::exception &) {
        // The settings answer English for a locale that failed to load.
    }
    publish(m_settings.currentTranslations());
}

void TranslationProvider::publish(std::shared_ptr<const Translations> tree)
{
    // The same pointer means the same tree, so a repeated publish skips rebuilding the map and
    // emitting the signal.
    if (!tree || tree == m_tree)
        return;
    m_tree = std::move(tree);
    m_map = toVariantMap(*m_tree);
    emit translationsChanged();
}

QString TranslationProvider::currentLocaleTag() const { return localeTag(m_tree->locale()); }

QString TranslationProvider::format(const QString &pattern, const QVariantMap &params) const
{
    return substitute(pattern, textParams(params));
}

QString TranslationProvider::plural(const QVariantMap &forms, int count, const QVariantMap &params) const
{
    const PluralForms raw{formOf(forms, "zero"), formOf(forms, "one"),  formOf(forms, "two"),
                          formOf(forms, "few"),  formOf(forms, "many"), formOf(forms, "other")};
    // Uses the published tree's rule, so QML and C++ choose the same form for the current locale.
    return resolvePlural(m_tree->metadata().cardinalResolver, count, raw, textParams(params));
}

QVariantList TranslationProvider::languages() const
{
    QVariantList rows;
    for (AppLocale locale : allLocales()) {
        const auto tree = m_settings.loadedTranslations(locale);
        // Names come from each locale's own tree, so a name appears only once that locale is
        // loaded, for example after preloadLanguages.
        rows.append(QVariantMap{{QStringLiteral("tag"), localeTag(locale)},
                                {QStringLiteral("name"), tree ? tree->languageName() : QString()}});
    }
    return rows;
}

// Starts preload without awaiting it; QML learns the outcome through languagesChanged.
void TranslationProvider::preloadLanguages() { preload(); }

QCoro::Task<> TranslationProvider::preload()
{
    try {
        co_await m_settings.preloadTranslations();
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("Loading every language failed"), QString::fromUtf8(e.what()));
    }
    // Emitted even after a failure, so the list shows whichever names did load.
    emit languagesChanged();
}

void TranslationProvider::install(QQmlEngine &engine) { engine.rootContext()->setContextProperty(contextName, this); }

std::shared_ptr<const Translations> translationsOf(const QObject *element)
{
    // Walks outward from the element's context to the root and returns the first "texts" property
    // that is a TranslationProvider. An element with no QML context goes straight to the throw.
    for (QQmlContext *context = element ? qmlContext(element) : nullptr; context; context = context->parentContext()) {
        if (auto *provider = qobject_cast<TranslationProvider *>(context->contextProperty(contextName).value<QObject *>()))
            return provider->translations();
    }
    throw std::logic_error("Please wrap your app with \"TranslationProvider\".");
}

} // namespace kestrine
