// The IP range a user types into the scan settings (and that the settings file holds): any text
// either is refused with a reason or gives a range that runs forwards, stays within the scan cap
// and whose ends read back as the addresses they are.

#include "network/discovery/IpRange.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kestrine;

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    if (const auto value = ipv4ToInt(text))
        check(ipv4ToInt(intToIpv4(*value)) == value);

    QString error;
    const std::optional<IpRange> range = parseIpRange(text, &error);
    if (!range) {
        check(!error.isEmpty());
        return 0;
    }
    check(range->start <= range->end);
    check(range->size() >= 1 && range->size() <= kMaxIpRangeSize);
    check(ipv4ToInt(range->at(0)) == range->start);
    check(ipv4ToInt(range->at(range->size() - 1)) == range->end);
    return 0;
}
