/*
 * Turns records into ordered JSON objects, back again, and into a readable text form. Each record
 * lists its fields in RecordTraits as Field entries that pair a key with a member pointer.
 * RecordCodec folds over that tuple and hands each member to the ValueCodec for its type;
 * ValueCodec calls RecordCodec again for nested records inside lists, sets, maps and optionals.
 * Decoding wraps any CodecError with the record and field name, and it runs a validate hook when
 * the traits declare one. RecordText walks the same field list to build "Name(key: value, ...)"
 * and hides secret fields.
 */
#pragma once

#include "core/records/DateTime.h"
#include "core/records/Enums.h"
#include "core/records/OrderedMap.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

namespace kestrine {

using Json = nlohmann::ordered_json;

// A map that breaks a record's rules; the caller decides what that means (400, skipped entry…).
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a record names its fields. `fallback` is what an absent key gives for a field that cannot
// be none; `secret` keeps the value out of the record's text form (keys, tokens).
template <class R, class T> struct Field {
    std::string_view name;
    T R::*member;
    std::optional<T> fallback = std::nullopt;
    bool secret = false;
};

// Has no fallback: an absent or null key decodes as none for an optional member and fails for any
// other type.
template <class R, class T> Field<R, T> field(std::string_view name, T R::*member) { return {name, member}; }
template <class R, class T> Field<R, T> fieldOr(std::string_view name, T R::*member, T fallback)
{
    return {name, member, std::move(fallback)};
}
template <class R, class T> Field<R, T> secretField(std::string_view name, T R::*member)
{
    return {name, member, std::nullopt, true};
}

// Specialised per record: `name` and `fields()`.
template <class R> struct RecordTraits;

// Having traits is what makes a type a record. That selects the record ValueCodec below and lets
// records nest inside lists, maps and other records.
template <class R>
concept Record = requires { RecordTraits<R>::name; RecordTraits<R>::fields(); };

inline QString qstr(const std::string &s) { return QString::fromStdString(s); }
// Reads the bytes as UTF-8 and needs no terminator.
inline QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// ---- values ----

template <class T, class = void> struct ValueCodec;

template <> struct ValueCodec<QString> {
    static Json encode(const QString &v) { return v.toStdString(); }
    static QString decode(const Json &j)
    {
        if (!j.is_string())
            throw CodecError("expected a text");
        return qstr(j.get_ref<const std::string &>());
    }
    static QString text(const QString &v) { return v; }
};

template <> struct ValueCodec<std::int64_t> {
    static Json encode(std::int64_t v) { return v; }
    static std::int64_t decode(const Json &j);
    static QString text(std::int64_t v) { return QString::number(v); }
};

template <> struct ValueCodec<bool> {
    static Json encode(bool v) { return v; }
    static bool decode(const Json &j)
    {
        if (!j.is_boolean())
            throw CodecError("expected a truth value");
        return j.get<bool>();
    }
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
};

template <> struct ValueCodec<DateTime> {
    static Json encode(const DateTime &v) { return v.toIso8601Utc().toStdString(); }
    static DateTime decode(const Json &j);
    static QString text(const DateTime &v) { return v.toDisplayText(); }
};

template <> struct ValueCodec<QByteArray> {
    static Json encode(const QByteArray &v) { return v.toBase64().toStdString(); }
    static QByteArray decode(const Json &j);
    // Contents would flood a log line; the size says what matters.
    static QString text(const QByteArray &v) { return QString::number(v.size()); }
};

template <class E> struct ValueCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static Json encode(E v) { return enumName(v).toStdString(); }
    static E decode(const Json &j)
    {
        if (!j.is_string())
            throw CodecError("expected an enumeration name");
        // An unknown name falls back only where the traits give one: "tv" decodes to
        // DeviceType::unknown, while an unknown FileStatus name throws.
        if (auto value = enumFromName<E>(qstr(j.get_ref<const std::string &>())))
            return *value;
        if (EnumTraits<E>::fallback)
            return *EnumTraits<E>::fallback;
        throw CodecError("unknown enumeration name");
    }
    static QString text(E v) { return enumText(v); }
};

template <class T> struct ValueCodec<std::optional<T>> {
    // None is written as JSON null rather than left out, and null reads back as none.
    static Json encode(const std::optional<T> &v) { return v ? ValueCodec<T>::encode(*v) : Json(nullptr); }
    static std::optional<T> decode(const Json &j)
    {
        if (j.is_null())
            return std::nullopt;
        return ValueCodec<T>::decode(j);
    }
    static QString text(const std::optional<T> &v) { return v ? ValueCodec<T>::text(*v) : QStringLiteral("null"); }
};

template <class T> struct ValueCodec<QList<T>> {
    static Json encode(const QList<T> &v)
    {
        Json array = Json::array();
        for (const auto &e : v)
            array.push_back(ValueCodec<T>::encode(e));
        return array;
    }
    static QList<T> decode(const Json &j)
    {
        if (!j.is_array())
            throw CodecError("expected a list");
        QList<T> list;
        for (const auto &e : j)
            list.push_back(ValueCodec<T>::decode(e));
        return list;
    }
    static QString text(const QList<T> &v)
    {
        QStringList parts;
        for (const auto &e : v)
            parts << ValueCodec<T>::text(e);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};


template <class T> struct ValueCodec<std::set<T>> {
    static Json encode(const std::set<T> &v)
    {
        Json array = Json::array();
        for (const auto &e : v)
            array.push_back(ValueCodec<T>::encode(e));
        return array;
    }
    static std::set<T> decode(const Json &j)
    {
        if (!j.is_array())
            throw CodecError("expected a set");
        std::set<T> set;
        // Encoding follows the set's sorted order; duplicate array elements collapse on decoding,
        // so ["a", "a"] reads back as one entry.
        for (const auto &e : j)
            set.insert(ValueCodec<T>::decode(e));
        return set;
    }
    static QString text(const std::set<T> &v)
    {
        QStringList parts;
        for (const auto &e : v)
            parts << ValueCodec<T>::text(e);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

template <class T> struct ValueCodec<OrderedMap<T>> {
    static Json encode(const OrderedMap<T> &v)
    {
        Json object = Json::object();
        // Keys come from an OrderedMap and so are unique, and ordered_json keeps them in the map's
        // order.
        for (const auto &[key, value] : v)
            object[key.toStdString()] = ValueCodec<T>::encode(value);
        return object;
    }
    static OrderedMap<T> decode(const Json &j)
    {
        if (!j.is_object())
            throw CodecError("expected a map");
        OrderedMap<T> map;
        for (const auto &[key, value] : j.items())
            map.insertOrAssign(qstr(key), ValueCodec<T>::decode(value));
        return map;
    }
    static QString text(const OrderedMap<T> &v)
    {
        QStringList parts;
        for (const auto &[key, value] : v)
            parts << key + QStringLiteral(": ") + ValueCodec<T>::text(value);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// Handles (cancel tokens, answer channels, the server) are not data: they never travel and show
// only whether they are set.
template <class T> struct ValueCodec<std::shared_ptr<T>> {
    // Only text is defined, so a record holding a handle can be shown, but toMap or fromMap on it
    // does not compile.
    static QString text(const std::shared_ptr<T> &v) { return v ? QStringLiteral("<handle>") : QStringLiteral("null"); }
};

// ---- records ----

template <class R> struct RecordCodec {
    static Json toMap(const R &record)
    {
        Json map = Json::object();
        // The comma fold visits fields in the order fields() lists them, and that becomes the key
        // order of the object.
        std::apply([&](const auto &...f) { (put(map, record, f), ...); }, RecordTraits<R>::fields());
        return map;
    }

    static R fromMap(const Json &map)
    {
        if (!map.is_object())
            throw CodecError(std::string(RecordTraits<R>::name) + ": expected a map");
        // The record is value-initialised first, so each member has a defined value before take
        // overwrites it field by field.
        R record{};
        std::apply([&](const auto &...f) { (take(map, record, f), ...); }, RecordTraits<R>::fields());
        // validate runs only if the traits declare it, and only after every field is set, so it
        // may compare fields with each other.
        if constexpr (requires { RecordTraits<R>::validate(record); })
            RecordTraits<R>::validate(record);
        return record;
    }

private:
    template <class T> static void put(Json &map, const R &record, const Field<R, T> &f)
    {
        map[std::string(f.name)] = ValueCodec<T>::encode(record.*f.member);
    }

    template <class T> static void take(const Json &map, R &record, const Field<R, T> &f)
    {
        const auto it = map.find(f.name);
        // An explicit null counts exactly like a missing key, so it also picks up the fallback.
        const bool absent = it == map.end() || it->is_null();
        try {
            // There are three cases. A present value decodes as its type. An absent key with a
            // fallback takes that value, so allowCapture becomes true. An absent key without one
            // decodes null, which gives none for an optional and an error such as "expected a
            // text" for a QString.
            if (!absent)
                record.*f.member = ValueCodec<T>::decode(*it);
            else if (f.fallback)
                record.*f.member = *f.fallback;
            else
                record.*f.member = ValueCodec<T>::decode(Json(nullptr)); // none, or fails for a required field
        } catch (const CodecError &e) {
            // Prefixes the record and field name, and nested records stack their prefixes, so an
            // inner failure reads "Outer.field: Inner.field: message".
            throw CodecError(std::string(RecordTraits<R>::name) + "." + std::string(f.name) + ": " + e.what());
        }
    }
};

template <class R> struct ValueCodec<R, std::enable_if_t<Record<R>>> {
    static Json encode(const R &v) { return RecordCodec<R>::toMap(v); }
    static R decode(const Json &j) { return RecordCodec<R>::fromMap(j); }
    static QString text(const R &v);
};

template <class R> struct RecordText {
    static QString text(const R &record)
    {
        QStringList parts;
        // A left fold of << appends each field's part in declaration order.
        std::apply([&](const auto &...f) { (parts << ... << part(record, f)); }, RecordTraits<R>::fields());
        return qstr(RecordTraits<R>::name) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

private:
    template <class T> static QString part(const R &record, const Field<R, T> &f)
    {
        const auto &value = record.*f.member;
        QString shown;
        // A secret optional field still shows whether it is set: an empty one prints "null" and a
        // set one "<redacted>"; a secret non-optional always prints "<redacted>".
        if (!f.secret)
            shown = ValueCodec<T>::text(value);
        else if constexpr (requires { value.has_value(); })
            shown = value ? QStringLiteral("<redacted>") : QStringLiteral("null");
        else
            shown = QStringLiteral("<redacted>");
        return qstr(f.name) + QStringLiteral(": ") + shown;
    }
};

// Defined after RecordText so that it can use it; nested records therefore print as Name(...)
// inside their parent.
template <class R> QString ValueCodec<R, std::enable_if_t<Record<R>>>::text(const R &v) { return RecordText<R>::text(v); }

// ---- entry points ----

template <class R> Json toMap(const R &record) { return RecordCodec<R>::toMap(record); }
template <class R> R fromMap(const Json &map) { return RecordCodec<R>::fromMap(map); }

// Compact JSON, UTF-8 kept as it is.
std::string dumpJson(const Json &json);
// Throws CodecError for text that is not JSON.
Json parseJson(std::string_view text);

template <class R> QString toJson(const R &record) { return qstr(dumpJson(toMap(record))); }
template <class R> R fromJson(std::string_view text)
{
    const Json json = parseJson(text);
    // This check runs before fromMap's own, so text that parses to an array or a number gets a
    // message that names JSON.
    if (!json.is_object())
        throw CodecError(std::string(RecordTraits<R>::name) + ": expected a JSON object");
    return fromMap<R>(json);
}
template <class R> R fromJson(const QString &text)
{
    // toStdString yields UTF-8, which parseJson reads directly.
    const std::string utf8 = text.toStdString();
    return fromJson<R>(std::string_view(utf8));
}

template <class R> QString toText(const R &record) { return RecordText<R>::text(record); }

} // namespace kestrine
