#pragma once

#include "core/records/Enums.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrine {

// This device as the build describes it: what peers are told about it.
struct DeviceInfo {
    DeviceType deviceType = DeviceType::linux;
    QString deviceModel;
    std::optional<std::int64_t> monitorCount;

    bool operator==(const DeviceInfo &) const = default;
};

// The device type and model this build reports.
inline constexpr DeviceType kBuildDeviceType = DeviceType::linux;
inline const QString kBuildDeviceModel = QStringLiteral("Linux");

// The seed colours of the light and dark schemes the platform offers.
struct DynamicColors {
    QColor light;
    QColor dark;

    bool operator==(const DynamicColors &) const = default;
};

} // namespace kestrine
