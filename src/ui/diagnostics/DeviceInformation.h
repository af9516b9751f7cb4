#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace kestrine {

// This device as the info tab describes it, for bug reports: what system and desktop the program
// runs on. Never the machine id or the boot id: the copied info ends up in public reports, and
// those ids identify the computer for good.
using DeviceInformation = QList<QPair<QString, QString>>;

// Where the description comes from; tests give fixed texts.
struct DeviceInformationSources {
    QString productName;       // "Debian GNU/Linux 12 (bookworm)"
    QString kernel;            // "linux 6.1.0-18-amd64"
    QString cpuArchitecture;   // "x86_64"
    int cpuCount = 0;
    QByteArray cpuInfo;        // the content of /proc/cpuinfo
    QString qtVersion;
    QString platformName;      // the Qt platform plug-in: "xcb", "wayland", "offscreen"
    std::function<QString(const char *name)> environment;
};

DeviceInformationSources systemDeviceInformationSources();

// product, kernel, cpu, cpuArchitecture, cpuCount, qtVersion, platform, sessionType, desktop;
// a value the system does not give is "-".
DeviceInformation readDeviceInformation(const DeviceInformationSources &sources);

// "{product: Debian GNU/Linux 12 (bookworm), kernel: …}".
QString deviceInformationText(const DeviceInformation &information);

} // namespace kestrine
