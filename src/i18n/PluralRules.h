#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kestrine {

// The forms of one plural text, each already filled with the count and the parameters.
struct PluralForms {
    std::optional<QString> zero;
    std::optional<QString> one;
    std::optional<QString> two;
    std::optional<QString> few;
    std::optional<QString> many;
    std::optional<QString> other;
};

using PluralResolver = std::function<QString(int count, const PluralForms &forms)>;

// The rule a tree uses when it was given none. Deliberately the same for every language: the
// texts carry only "one" and "other", and language rules (CLDR's Russian "one" for 21, French
// "one" for 0) would pick the singular wording for counts that are not 1.
QString runtimePluralRule(int count, const PluralForms &forms);

// The rule start-up gives the locales other than en and de; it differs from the runtime rule only
// when neither the chosen form nor "other" exists, where it shows the bare count.
QString startupPluralRule(int count, const PluralForms &forms);

} // namespace kestrine
