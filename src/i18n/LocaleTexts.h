#pragma once

#include "PluralRules.h"
#include "i18n/TextKeys.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <variant>
#include <vector>

namespace kestrine {

// A language file that cannot be used: not JSON, or an English file that lacks a key.
class TextLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts of one language file, indexed by TextKey. A key the file leaves out holds
// std::monostate and reads through to English; an empty string is a text of its own.
class LocaleTexts {
public:
    using Value = std::variant<std::monostate, QString, QStringList, PluralForms>;

    // Values of the wrong kind count as left out (and are logged), so one bad entry in an edited
    // file costs that text only. With requireAll (the English base) a left-out key is an error.
    static LocaleTexts parse(const QByteArray &json, const QString &sourceName, bool requireAll = false);

    const Value &value(TextKey key) const { return m_values.at(static_cast<std::size_t>(key)); }
    bool has(TextKey key) const { return !std::holds_alternative<std::monostate>(value(key)); }

private:
    std::vector<Value> m_values;
};

} // namespace kestrine
