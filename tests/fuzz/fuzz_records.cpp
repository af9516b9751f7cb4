// Every record a peer sends as JSON, read the way the server and the clients read them: a body is
// a JSON object that decodes as the record, or it is refused (CodecError, a 400 for the server).
// A record that decodes writes out as JSON that reads back as a record that writes out the same.

#include "core/records/Codecs.h"
#include "core/records/Records.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kestrine;

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class R> void decodeAs(const Json &json)
{
    R record;
    try {
        record = fromMap<R>(json);
    } catch (const CodecError &) {
        return;
    }
    // Written out and read back, the record writes out the same again. (Not always the record
    // itself: a file offer's type is written from its name, whatever type it came with.)
    const Json written = toMap(record);
    check(toMap(fromMap<R>(parseJson(dumpJson(written)))) == written);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // As a body arrives: text first (the server refuses what is not), then JSON.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Json json;
    try {
        json = parseJson(text.toStdString());
    } catch (const CodecError &) {
        return 0;
    }
    if (!json.is_object())
        return 0;
    decodeAs<RegisterDto>(json);
    decodeAs<PairDto>(json);
    decodeAs<CaptureDto>(json);
    decodeAs<NotifyDto>(json);
    decodeAs<FileDto>(json);
    decodeAs<PrepareUploadRequestDto>(json);
    decodeAs<PrepareUploadResponseDto>(json);
    return 0;
}
