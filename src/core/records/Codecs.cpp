/*
 * Decodes values whose JSON form is loose (integers sent as floats, dates as text or milliseconds,
 * bytes as base64). It wraps the JSON library's parse errors as CodecError and maps FileDto to and
 * from JSON objects. fromMap reads each field through ValueCodec and prefixes any error with the
 * field name, while toMap writes optional fields only when they are set. recordHash hashes the
 * compact text of a fixed array of FileDto fields.
 */
#include "core/records/Codecs.h"

#include "core/gallery/FileTypes.h"

#include <limits>

namespace kestrine {

std::int64_t ValueCodec<std::int64_t>::decode(const Json &j)
{
    // The parser stores non-negative literals as unsigned, so 49283 takes the next branch and only
    // negative integers are taken here.
    if (j.is_number_integer() && !j.is_number_unsigned())
        return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        const auto value = j.get<std::uint64_t>();
        // 18446744073709551615 fits uint64 but not int64 and is rejected.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw CodecError("integer out of range");
        return static_cast<std::int64_t>(value);
    }
    if (j.is_number_float()) {
        // Peers written in languages without an integer type send 49283.0 for 49283.
        const double value = j.get<double>();
        // The value must round-trip through int64 and lie within ±9.2e18, just inside the int64
        // range: 49283.0 gives 49283, while 1.5 casts to 1, fails the equality and throws.
        if (value == static_cast<double>(static_cast<std::int64_t>(value)) && value >= -9.2e18 && value <= 9.2e18)
            return static_cast<std::int64_t>(value);
        throw CodecError("expected an integer");
    }
    throw CodecError("expected an integer");
}

DateTime ValueCodec<DateTime>::decode(const Json &j)
{
    if (j.is_string()) {
        if (auto value = DateTime::parseIso8601(qstr(j.get_ref<const std::string &>())))
            return *value;
        throw CodecError("invalid date-time text");
    }
    if (j.is_number()) {
        // The number goes through the integer decoder, so 1.0e3 is accepted as 1000 ms and 1.5 is
        // rejected.
        const std::int64_t milliseconds = ValueCodec<std::int64_t>::decode(j);
        // Kept in microseconds: a larger count would overflow.
        if (milliseconds > std::numeric_limits<std::int64_t>::max() / 1000 ||
            milliseconds < std::numeric_limits<std::int64_t>::min() / 1000)
            throw CodecError("date-time out of range");
        return DateTime::fromMillisecondsSinceEpoch(milliseconds, false);
    }
    throw CodecError("expected a date-time");
}

QByteArray ValueCodec<QByteArray>::decode(const Json &j)
{
    // The text must be a JSON string, and any character outside base64 fails the whole decode
    // instead of being skipped.
    auto result = QByteArray::fromBase64Encoding(QByteArray::fromStdString(ValueCodec<QString>::decode(j).toStdString()),
                                                 QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        throw CodecError("invalid base64");
    return *result;
}

// Compact output with no indentation and no ASCII escaping; invalid UTF-8 is replaced rather than
// raising an exception.
std::string dumpJson(const Json &json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json parseJson(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const Json::exception &e) {
        // The message keeps the library's text, which may quote input bytes;
        // PreferencesStore::open drops it for that reason.
        throw CodecError(std::string("invalid JSON: ") + e.what());
    }
}

Json RecordCodec<FileDto>::toMap(const FileDto &file)
{
    Json map = Json::object();
    map["id"] = file.id.toStdString();
    map["fileName"] = file.fileName.toStdString();
    map["size"] = file.size;
    // fileType is derived from the file name's MIME type, not from file.fileType, so fromMap reads
    // it back by the '/' branch.
    map["fileType"] = mimeTypeOf(file.fileName).toStdString();
    auto putIfSet = [&](const char *key, const auto &value) {
        if (value)
            map[key] = ValueCodec<std::decay_t<decltype(value)>>::encode(value);
    };
    putIfSet("hash", file.hash);
    putIfSet("preview", file.preview);
    putIfSet("timestamp", file.timestamp);
    putIfSet("fingerprint", file.fingerprint);
    putIfSet("alias", file.alias);
    return map;
}

FileDto RecordCodec<FileDto>::fromMap(const Json &map)
{
    if (!map.is_object())
        throw CodecError("FileDto: expected a map");
    auto read = [&](const char *key, auto &target) {
        using T = std::decay_t<decltype(target)>;
        const auto it = map.find(key);
        try {
            // A missing key reaches the decoder as JSON null, so whether a field may be missing is
            // decided by its type's ValueCodec.
            target = ValueCodec<T>::decode(it == map.end() ? Json(nullptr) : *it);
        } catch (const CodecError &e) {
            throw CodecError(std::string("FileDto.") + key + ": " + e.what());
        }
    };
    QString fileType;
    read("fileType", fileType);
    FileDto file;
    // A value with '/' is treated as a MIME type, anything else as an enum name, and an unknown
    // name gives FileType::other.
    file.fileType = fileType.contains(QLatin1Char('/')) ? fileTypeFromMimeType(fileType)
                                                         : enumFromName<FileType>(fileType).value_or(FileType::other);
    read("id", file.id);
    read("fileName", file.fileName);
    read("size", file.size);
    read("hash", file.hash);
    read("preview", file.preview);
    read("timestamp", file.timestamp);
    read("fingerprint", file.fingerprint);
    read("alias", file.alias);
    return file;
}

QString RecordText<CrossFile>::text(const CrossFile &file)
{
    return QStringLiteral("CrossFile(name: %1, fileType: %2, size: %3, thumbnail: %4, path: %5, bytes: %6)")
        .arg(file.name, enumText(file.fileType), QString::number(file.size),
             ValueCodec<std::optional<QByteArray>>::text(file.thumbnail),
             ValueCodec<std::optional<QString>>::text(file.path),
             ValueCodec<std::optional<QByteArray>>::text(file.bytes));
}

std::size_t recordHash(const FileDto &file)
{
    // Only id, fileName, size, fileType, hash and preview are hashed; records that differ only in
    // timestamp, fingerprint or alias hash alike.
    Json six = Json::array({file.id.toStdString(), file.fileName.toStdString(), file.size,
                            enumName(file.fileType).toStdString(), ValueCodec<std::optional<QString>>::encode(file.hash),
                            ValueCodec<std::optional<QString>>::encode(file.preview)});
    return std::hash<std::string>{}(dumpJson(six));
}

} // namespace kestrine
