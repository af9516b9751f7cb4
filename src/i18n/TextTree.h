#pragma once

#include "LocaleTexts.h"
#include "TextFormat.h"

#include "core/records/Enums.h"

#include <QHash>

#include <memory>

namespace kestrine {

struct TranslationMetadata {
    AppLocale locale = AppLocale::en;
    // Text path to text; nothing in the program fills it, but a rebuilt tree carries it along.
    QHash<QString, QString> overrides;
    std::optional<PluralResolver> cardinalResolver;
};

// The part of every text tree that is not generated: where a locale's text comes from (its own
// language file, else English) and how parameter and plural texts are filled in. The generated
// Translations class adds the typed groups on top.
class TextTree {
public:
    TextTree(TranslationMetadata metadata, std::shared_ptr<const LocaleTexts> own,
             std::shared_ptr<const LocaleTexts> english);
    virtual ~TextTree() = default;
    TextTree(const TextTree &) = delete;
    TextTree &operator=(const TextTree &) = delete;

    const TranslationMetadata &metadata() const { return m_metadata; }
    AppLocale locale() const { return m_metadata.locale; }
    const std::shared_ptr<const LocaleTexts> &ownTexts() const { return m_own; }
    const std::shared_ptr<const LocaleTexts> &englishTexts() const { return m_english; }

    QString text(TextKey key) const;
    QStringList list(TextKey key) const;
    QString format(TextKey key, const TextParams &params) const;
    QString plural(TextKey key, int count, TextParams params) const;
    // The unfilled forms, for the QML side that fills them itself.
    PluralForms pluralForms(TextKey key) const;

private:
    const LocaleTexts::Value &value(TextKey key) const;

    TranslationMetadata m_metadata;
    std::shared_ptr<const LocaleTexts> m_own;
    std::shared_ptr<const LocaleTexts> m_english;
};

// Fills each present form with the count and the parameters, then lets the tree's rule choose.
QString resolvePlural(const std::optional<PluralResolver> &resolver, int count, const PluralForms &forms,
                      TextParams params);

} // namespace kestrine
