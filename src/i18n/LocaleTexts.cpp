/*
 * Turns one language file's JSON into a LocaleTexts vector with one slot per entry of kTextKeys.
 * Each key's dotted path is walked through nested objects, and the node found is checked against
 * the key's kind. A missing or mismatched node leaves std::monostate, so the tree reads that text
 * from English. Invalid JSON and a non-object root throw TextLoadError, and with requireAll any
 * empty slot throws as well.
 */
#include "LocaleTexts.h"

#include "core/startup/Logging.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kestrine {

namespace {

using nlohmann::ordered_json;

constexpr Logger log{"Translations"};

// Walks a path such as "errors.offline" one member at a time. A missing member, or a non-object
// step on the way, returns null instead of throwing.
const ordered_json *find(const ordered_json &root, const char *path)
{
    const ordered_json *node = &root;
    for (const QString &part : QString::fromLatin1(path).split(QLatin1Char('.'))) {
        if (!node->is_object())
            return nullptr;
        const auto it = node->find(part.toStdString());
        if (it == node->end())
            return nullptr;
        node = &*it;
    }
    return node;
}

QString text(const ordered_json &node) { return QString::fromStdString(node.get<std::string>()); }

std::optional<QString> form(const ordered_json &node, const char *name)
{
    const auto it = node.find(name);
    if (it == node.end() || !it->is_string())
        return std::nullopt;
    return text(*it);
}

LocaleTexts::Value read(const ordered_json &node, TextKind kind)
{
    switch (kind) {
    case TextKind::plain:
    case TextKind::parameter:
        if (node.is_string())
            return text(node);
        break;
    case TextKind::list:
        // A list counts only when every element is a string; a single number in the array rejects
        // the whole list.
        if (node.is_array() && std::all_of(node.begin(), node.end(), [](const auto &n) { return n.is_string(); })) {
            QStringList items;
            for (const auto &item : node)
                items.append(text(item));
            return items;
        }
        break;
    case TextKind::plural:
        // A plural object needs only "other"; a missing or non-string optional form becomes absent
        // without failing the text.
        if (node.is_object() && form(node, "other")) {
            return PluralForms{form(node, "zero"), form(node, "one"), form(node, "two"),
                               form(node, "few"),  form(node, "many"), form(node, "other")};
        }
        break;
    }
    return std::monostate{};
}

} // namespace

LocaleTexts LocaleTexts::parse(const QByteArray &json, const QString &sourceName, bool requireAll)
{
    ordered_json root;
    try {
        root = ordered_json::parse(json.begin(), json.end());
    } catch (const ordered_json::exception &e) {
        throw TextLoadError(QStringLiteral("%1 is not valid JSON: %2").arg(sourceName, QString::fromUtf8(e.what()))
                                .toStdString());
    }
    if (!root.is_object())
        throw TextLoadError(QStringLiteral("%1 does not hold a JSON object").arg(sourceName).toStdString());

    LocaleTexts texts;
    texts.m_values.reserve(kTextKeys.size());
    for (const TextKeyInfo &info : kTextKeys) {
        const ordered_json *node = find(root, info.path);
        Value value = node ? read(*node, info.kind) : Value{};
        // A key that is present but has the wrong shape is logged. A key that is simply absent is
        // not logged, because leaving keys out is how a file falls back to English.
        if (node && std::holds_alternative<std::monostate>(value))
            log.warning(QStringLiteral("%1: %2 has the wrong form and shows in English")
                                      .arg(sourceName, QLatin1String(info.path)));
        if (requireAll && std::holds_alternative<std::monostate>(value))
            throw TextLoadError(
                QStringLiteral("%1 lacks %2").arg(sourceName, QLatin1String(info.path)).toStdString());
        // Values are pushed in kTextKeys order, so each slot's index is the TextKey value that
        // value() casts to.
        texts.m_values.push_back(std::move(value));
    }
    return texts;
}

} // namespace kestrine
