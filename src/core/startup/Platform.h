#pragma once

// GNU dialects (and moc's predefined macros) define `linux` as 1; here it is a value name.
#ifdef linux
#undef linux
#endif

#include <initializer_list>

namespace kestrine {

enum class Platform { android, ios, macos, windows, linux };

// The platform this binary was built for; every platform-dependent step asks isPlatformIn.
constexpr Platform buildPlatform() { return Platform::linux; }

constexpr bool isPlatformIn(std::initializer_list<Platform> platforms, Platform current = buildPlatform())
{
    for (Platform p : platforms) {
        if (p == current)
            return true;
    }
    return false;
}

constexpr bool isDesktop(Platform current = buildPlatform())
{
    return isPlatformIn({Platform::linux, Platform::windows, Platform::macos}, current);
}

constexpr bool isMobile(Platform current = buildPlatform())
{
    return isPlatformIn({Platform::android, Platform::ios}, current);
}

} // namespace kestrine
