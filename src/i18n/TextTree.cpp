/*
 * Answers the text lookups of one locale. value() prefers the locale's own entry and falls back to
 * English, and each accessor narrows that variant to its kind, yielding an empty result on a
 * mismatch. For plain and parameter texts, metadata overrides keyed by dotted path win over both.
 * Plural texts are filled with the parameters and "count" before a rule picks a form.
 */
#include "TextTree.h"

namespace kestrine {

TextTree::TextTree(TranslationMetadata metadata, std::shared_ptr<const LocaleTexts> own,
                   std::shared_ptr<const LocaleTexts> english)
    : m_metadata(std::move(metadata)), m_own(std::move(own)), m_english(std::move(english))
{
}

const LocaleTexts::Value &TextTree::value(TextKey key) const
{
    // A null m_own makes every key read from English.
    if (m_own && m_own->has(key))
        return m_own->value(key);
    return m_english->value(key);
}

QString TextTree::text(TextKey key) const
{
    // Skipping an empty override table avoids building the path string on every lookup.
    if (!m_metadata.overrides.isEmpty()) {
        const auto path = QString::fromLatin1(kTextKeys.at(static_cast<std::size_t>(key)).path);
        if (const auto it = m_metadata.overrides.constFind(path); it != m_metadata.overrides.constEnd())
            return *it;
    }
    const auto *text = std::get_if<QString>(&value(key));
    return text ? *text : QString();
}

QStringList TextTree::list(TextKey key) const
{
    // Readers index the list by an enumeration (deviceTypes by DeviceType), so a list of another
    // length than the English one is not used.
    const auto *english = std::get_if<QStringList>(&m_english->value(key));
    const auto *items = std::get_if<QStringList>(&value(key));
    // For example, a four-item translated list against a five-item English list gives all five
    // English items.
    if (items && english && items->size() == english->size())
        return *items;
    return english ? *english : QStringList();
}

QString TextTree::format(TextKey key, const TextParams &params) const { return substitute(text(key), params); }

PluralForms TextTree::pluralForms(TextKey key) const
{
    const auto *forms = std::get_if<PluralForms>(&value(key));
    return forms ? *forms : PluralForms{};
}

QString TextTree::plural(TextKey key, int count, TextParams params) const
{
    return resolvePlural(m_metadata.cardinalResolver, count, pluralForms(key), std::move(params));
}

QString resolvePlural(const std::optional<PluralResolver> &resolver, int count, const PluralForms &forms,
                      TextParams params)
{
    // "count" is appended after the caller's parameters, so a caller-supplied "count" wins,
    // because substitute takes the first match.
    params.append({QStringLiteral("count"), QString::number(count)});
    const auto fill = [&](const std::optional<QString> &form) -> std::optional<QString> {
        if (!form)
            return std::nullopt;
        return substitute(*form, params);
    };
    // Absent forms stay nullopt after filling, so the rule still sees which forms exist.
    const PluralForms filled{fill(forms.zero), fill(forms.one), fill(forms.two),
                             fill(forms.few),  fill(forms.many), fill(forms.other)};
    return resolver ? (*resolver)(count, filled) : runtimePluralRule(count, filled);
}

} // namespace kestrine
