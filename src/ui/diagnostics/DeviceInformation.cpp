/*
 * Builds the info tab's description of this system in three steps. systemDeviceInformationSources
 * reads raw texts from Qt, /proc/cpuinfo and the environment. readDeviceInformation shapes them
 * into nine labelled values, with "-" for any blank one, and deviceInformationText joins those
 * into one braced line. Keeping the reading apart from the shaping lets tests pass fixed sources
 * to readDeviceInformation.
 */
#include "ui/diagnostics/DeviceInformation.h"

#include <QFile>
#include <QGuiApplication>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

namespace kestrine {

namespace {

// The first "model name" of /proc/cpuinfo (x86), else its "Model" or "Hardware" line (ARM).
QString cpuModel(const QByteArray &cpuInfo)
{
    const QString text = QString::fromUtf8(cpuInfo);
    // Keys are tried in this order over the whole text, so a "model name" line anywhere beats an
    // earlier "Model" line. Within one key the first line wins, which gives a single core's model
    // on a many-core machine.
    for (const char *key : {"model name", "Model", "Hardware"}) {
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            // colon > 0 skips lines with no colon or with the colon first. The key is compared
            // trimmed, so "model name\t: X" matches; simplified collapses the value's inner
            // whitespace.
            if (colon > 0 && line.left(colon).trimmed() == QLatin1String(key))
                return line.mid(colon + 1).simplified();
        }
    }
    // No matching key gives an empty string, which orDash shows as "-".
    return {};
}

// A value of only whitespace counts as missing; any other value is returned trimmed.
QString orDash(const QString &value) { return value.trimmed().isEmpty() ? QStringLiteral("-") : value.trimmed(); }

} // namespace

DeviceInformationSources systemDeviceInformationSources()
{
    DeviceInformationSources sources;
    sources.productName = QSysInfo::prettyProductName();
    sources.kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    sources.cpuArchitecture = QSysInfo::currentCpuArchitecture();
    sources.cpuCount = QThread::idealThreadCount();
    QFile cpuInfo(QStringLiteral("/proc/cpuinfo"));
    // At most 1 MiB (1 << 20 bytes) is read. A failed open leaves cpuInfo empty, so the cpu value
    // becomes "-".
    if (cpuInfo.open(QIODevice::ReadOnly))
        sources.cpuInfo = cpuInfo.read(1 << 20);
    sources.qtVersion = QString::fromLatin1(qVersion());
    sources.platformName = QGuiApplication::platformName();
    // The environment is only read when readDeviceInformation asks for a variable, not here.
    sources.environment = [](const char *name) { return qEnvironmentVariable(name); };
    return sources;
}

DeviceInformation readDeviceInformation(const DeviceInformationSources &s)
{
    // Sources without an environment function read every variable as empty, giving "-" for the
    // session type and the desktop.
    const auto env = [&s](const char *name) { return s.environment ? s.environment(name) : QString(); };
    return {
        {QStringLiteral("product"), orDash(s.productName)},
        {QStringLiteral("kernel"), orDash(s.kernel)},
        {QStringLiteral("cpu"), orDash(cpuModel(s.cpuInfo))},
        {QStringLiteral("cpuArchitecture"), orDash(s.cpuArchitecture)},
        {QStringLiteral("cpuCount"), s.cpuCount > 0 ? QString::number(s.cpuCount) : QStringLiteral("-")},
        {QStringLiteral("qtVersion"), orDash(s.qtVersion)},
        {QStringLiteral("platform"), orDash(s.platformName)},
        {QStringLiteral("sessionType"), orDash(env("XDG_SESSION_TYPE"))},
        {QStringLiteral("desktop"), orDash(env("XDG_CURRENT_DESKTOP"))},
    };
}

QString deviceInformationText(const DeviceInformation &information)
{
    QStringList parts;
    for (const auto &[key, value] : information)
        parts << key + QStringLiteral(": ") + value;
    // Example: {product: Debian GNU/Linux 12 (bookworm), kernel: linux 6.1.0-18-amd64, …}. Values
    // go in exactly as they are.
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace kestrine
