/*
 * Both rules pick "zero" for 0 and "one" for 1 when those forms exist, and otherwise "other". With
 * no "other", count 3 gives an empty string at runtime and "3" at start-up.
 */
#include "PluralRules.h"

namespace kestrine {

namespace {

const std::optional<QString> &chosenForm(int count, const PluralForms &forms)
{
    if (count == 0 && forms.zero)
        return forms.zero;
    if (count == 1 && forms.one)
        return forms.one;
    return forms.other;
}

} // namespace

QString runtimePluralRule(int count, const PluralForms &forms)
{
    return chosenForm(count, forms).value_or(QString());
}

QString startupPluralRule(int count, const PluralForms &forms)
{
    const auto &form = chosenForm(count, forms);
    return form ? *form : QString::number(count);
}

} // namespace kestrine
