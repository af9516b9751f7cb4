import QtQuick

// The glyph of a device type (DeviceType index: android, ios, mac, windows, linux, unknown,
// thisDevice); every screen shows a device's type with it.
Icon {
    property int deviceType: 5

    name: ["phone_android", "phone_iphone", "laptop_mac", "desktop_windows", "computer", "device_unknown",
           "devices"][deviceType] || "device_unknown"
}
