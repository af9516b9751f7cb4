/*
 * Returns the back button's label for a locale by indexing a fixed table with the locale's enum
 * index.
 */
#include "ui/common/ToolkitTexts.h"

#include <array>

namespace kestrine {

QString backButtonLabel(AppLocale locale)
{
    // In AppLocale order.
    static constexpr std::array<const char16_t *, enumCount<AppLocale>()> labels{
        u"Back",   u"رجوع",   u"Zpět",  u"Zurück",  u"Πίσω",     u"Atrás", u"Takaisin", u"Retour",
        u"Kembali", u"Indietro", u"戻る", u"뒤로",    u"Terug",    u"Wstecz", u"Voltar", u"Înapoi",
        u"Назад",  u"Tillbaka", u"Geri", u"Назад",   u"返回",     u"返回"};
    // The table's size follows AppLocale's count, with one entry per locale in declaration order.
    return QString::fromUtf16(labels[enumIndex(locale)]);
}

} // namespace kestrine
