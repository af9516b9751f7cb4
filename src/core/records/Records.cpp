/*
 * Builds in-memory Device values from a peer's register message or from a stored favorite. The
 * address always comes from the caller, not from the record.
 */
#include "core/records/Records.h"

namespace kestrine {

Device deviceFromRegisterDto(const RegisterDto &dto, const QString &ip, std::int64_t defaultPort)
{
    // A message without a port falls back to defaultPort, and one without a type becomes unknown.
    return Device{ip,        dto.port.value_or(defaultPort),
                  dto.fingerprint, dto.alias, dto.deviceModel, dto.deviceType.value_or(DeviceType::unknown),
                  dto.monitorCount};
}

Device deviceFromFavorite(const FavoriteDevice &favorite, const QString &ip)
{
    return Device{ip, favorite.port, favorite.fingerprint, favorite.alias, favorite.deviceModel, favorite.deviceType,
                  std::nullopt};
}

} // namespace kestrine
