/*
 * Tests the diagnostics text builders. readDeviceInformation turns a set of injected sources into
 * key and value pairs, and deviceInformationText renders those pairs as one brace-wrapped line.
 * infoSections turns translations plus collected facts into eight titled sections, infoCopyText
 * joins them for the clipboard, and displaysText writes displays as one JSON object per line. Most
 * tests feed fixed sources and facts so the output can be compared exactly. One test reads the
 * running system's sources and checks that no machine id or boot id reaches the text.
 */
#include "ui/diagnostics/DeviceInformation.h"
#include "ui/diagnostics/DiagnosticsInfo.h"

#include "i18n/I18nProviders.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace kestrine;

namespace {

DeviceInformationSources fixedSources()
{
    // Every source is fixed so the rendered text can be compared word for word; cpuInfo is left
    // for each test to set.
    DeviceInformationSources s;
    s.productName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    s.kernel = QStringLiteral("linux 6.1.0-18-amd64");
    s.cpuArchitecture = QStringLiteral("x86_64");
    s.cpuCount = 8;
    s.qtVersion = QStringLiteral("6.4.2");
    s.platformName = QStringLiteral("xcb");
    // Only the two session variables get an answer; every other name reads as an empty string.
    s.environment = [](const char *name) {
        if (qstrcmp(name, "XDG_SESSION_TYPE") == 0)
            return QStringLiteral("x11");
        if (qstrcmp(name, "XDG_CURRENT_DESKTOP") == 0)
            return QStringLiteral("GNOME");
        return QString();
    };
    return s;
}

// Returns the value stored under key, searching the pairs in order; the "<absent>" marker keeps a
// missing key apart from a "-" value.
QString valueOf(const DeviceInformation &info, const char *key)
{
    for (const auto &[k, v] : info)
        if (k == QLatin1String(key))
            return v;
    return QStringLiteral("<absent>");
}

// Yields an empty array when the file cannot be opened, so callers can skip that file.
QByteArray firstLineOf(const char *path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray();
}

} // namespace

class DiagnosticsInfoTest : public QObject {
    Q_OBJECT
private slots:
    void cpuModel_data();
    void cpuModel();
    void missingValuesShowADash();
    void systemInformationHoldsNoMachineOrBootId();
    void sections_data();
    void sections();
    void copyTextHasEightBlocks();
    void displaysAreJsonLines();
};

void DiagnosticsInfoTest::cpuModel_data()
{
    QTest::addColumn<QByteArray>("cpuInfo");
    QTest::addColumn<QString>("cpu");
    // The expected value has one space between words although the first model name entry has two,
    // so the result is not that entry copied as it stands.
    QTest::newRow("x86") << QByteArray("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM)  i7 CPU\n"
                                       "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7 CPU\n")
                         << "Intel(R) Core(TM) i7 CPU";
    // Boards that give the model on a Model line, rather than a model name line, are read too.
    QTest::newRow("arm board") << QByteArray("processor\t: 0\nBogoMIPS\t: 108.00\nModel\t\t: Raspberry Pi 4 Model B\n")
                               << "Raspberry Pi 4 Model B";
    // With nothing to read, the cpu value shows "-".
    QTest::newRow("nothing readable") << QByteArray() << "-";
}

void DiagnosticsInfoTest::cpuModel()
{
    QFETCH(QByteArray, cpuInfo);
    QFETCH(QString, cpu);
    DeviceInformationSources s = fixedSources();
    s.cpuInfo = cpuInfo;
    QCOMPARE(valueOf(readDeviceInformation(s), "cpu"), cpu);
}

void DiagnosticsInfoTest::missingValuesShowADash()
{
    DeviceInformationSources s = fixedSources();
    // A model name line with one space before the colon is enough to give cpu X.
    s.cpuInfo = "model name : X\n";
    // Keys come out in a fixed order as key: value pairs, joined by commas inside braces.
    QCOMPARE(deviceInformationText(readDeviceInformation(s)),
             QStringLiteral("{product: Debian GNU/Linux 12 (bookworm), kernel: linux 6.1.0-18-amd64, cpu: X, "
                            "cpuArchitecture: x86_64, cpuCount: 8, qtVersion: 6.4.2, platform: xcb, "
                            "sessionType: x11, desktop: GNOME}"));

    // With both variables unset and a CPU count of zero, each of those values becomes "-".
    s.environment = [](const char *) { return QString(); };
    s.cpuCount = 0;
    const DeviceInformation info = readDeviceInformation(s);
    QCOMPARE(valueOf(info, "sessionType"), QStringLiteral("-"));
    QCOMPARE(valueOf(info, "desktop"), QStringLiteral("-"));
    QCOMPARE(valueOf(info, "cpuCount"), QStringLiteral("-"));
}

void DiagnosticsInfoTest::systemInformationHoldsNoMachineOrBootId()
{
    // Reads the real system, so only properties that hold on any machine are checked.
    const QString text = deviceInformationText(readDeviceInformation(systemDeviceInformationSources()));
    QVERIFY(text.contains(QStringLiteral("product: ")));
    QVERIFY(!text.contains(QStringLiteral("product: -")));
    QVERIFY(text.contains(QStringLiteral("qtVersion: ") + QString::fromLatin1(qVersion())));
    // The ids that would tie a public bug report to this computer for good.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id", "/proc/sys/kernel/random/boot_id"}) {
        const QByteArray id = firstLineOf(path);
        // Files that are missing or unreadable on this machine are skipped.
        if (id.isEmpty())
            continue;
        QVERIFY2(!text.contains(QString::fromLatin1(id), Qt::CaseInsensitive), path);
        // The id is also looked for with its dashes taken out, so a copy written without dashes is
        // caught too.
        QVERIFY2(!text.contains(QString::fromLatin1(id).remove(QLatin1Char('-')), Qt::CaseInsensitive), path);
    }
    // Qt's own machine id is checked as well, except when Qt reports none.
    QVERIFY(!text.contains(QString::fromLatin1(QSysInfo::machineUniqueId()), Qt::CaseInsensitive) ||
            QSysInfo::machineUniqueId().isEmpty());
}

void DiagnosticsInfoTest::sections_data()
{
    QTest::addColumn<QStringList>("localIps");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("ipText");
    QTest::addColumn<QString>("commandLineText");

    // With no address the IP section shows "-"; with no argument the command line is the
    // executable path alone.
    QTest::newRow("no address, no argument") << QStringList{} << QStringList{} << "-" << "/usr/bin/kestrine";
    // Addresses are joined one per line, and arguments are appended to the executable path with
    // single spaces.
    QTest::newRow("two addresses, two arguments")
        << QStringList{QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.2")}
        << QStringList{QStringLiteral("-v"), QStringLiteral("/startup")} << "192.168.1.5\n10.0.0.2"
        << "/usr/bin/kestrine -v /startup";
}

void DiagnosticsInfoTest::sections()
{
    QFETCH(QStringList, localIps);
    QFETCH(QStringList, arguments);
    QFETCH(QString, ipText);
    QFETCH(QString, commandLineText);

    Container container;
    // The section titles come from the container's current translations.
    const auto texts = currentTranslations(container);
    DiagnosticsFacts facts;
    facts.settings.deviceName = QStringLiteral("Desk");
    facts.settings.port = 50001;
    facts.localIps = localIps;
    facts.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts.localeName = QStringLiteral("de_DE");
    facts.executablePath = QStringLiteral("/usr/bin/kestrine");
    facts.arguments = arguments;
    facts.displays = QStringLiteral("{}");

    // Facts the row does not set, such as deviceInformation, stay at their defaults.
    QList<InfoSection> sections = infoSections(*texts, facts);
    QCOMPARE(sections.size(), 8);
    QCOMPARE(sections[0], (InfoSection{QStringLiteral("Device name"), QStringLiteral("Desk")}));
    QCOMPARE(sections[1], (InfoSection{QStringLiteral("IP"), ipText}));
    QCOMPARE(sections[2], (InfoSection{QStringLiteral("Port"), QStringLiteral("50001")}));
    // The OS section puts the platform name, the OS version and the locale on three lines.
    QCOMPARE(sections[3],
             (InfoSection{QStringLiteral("OS"), QStringLiteral("Linux\nDebian GNU/Linux 12 (bookworm)\nde_DE")}));
    QCOMPARE(sections[4], (InfoSection{QStringLiteral("Command line"), commandLineText}));
    // System info shows "-" until deviceInformation is set, and then shows that text unchanged.
    QCOMPARE(sections[5], (InfoSection{QStringLiteral("System info"), QStringLiteral("-")}));
    QCOMPARE(sections[6], (InfoSection{QStringLiteral("Displays"), QStringLiteral("{}")}));
    QCOMPARE(sections[7].title, QStringLiteral("Settings"));
    // The settings are rendered in the same key: value form; only the first and last fields are
    // pinned here.
    QVERIFY2(sections[7].text.startsWith(QStringLiteral("{deviceName: Desk, port: 50001, multicastScan: true, ")),
             qPrintable(sections[7].text));
    QVERIFY(sections[7].text.endsWith(QStringLiteral("hideDeviceTypes: 0}")));

    facts.deviceInformation = QStringLiteral("{product: X}");
    sections = infoSections(*texts, facts);
    QCOMPARE(sections[5].text, QStringLiteral("{product: X}"));
}

void DiagnosticsInfoTest::copyTextHasEightBlocks()
{
    Container container;
    DiagnosticsFacts facts;
    facts.settings.deviceName = QStringLiteral("Desk");
    facts.executablePath = QStringLiteral("/k");
    facts.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts.localeName = QStringLiteral("C");
    facts.displays = QStringLiteral("{\"id\":\"0\"}");
    // infoCopyText writes each section as its title, a newline and its text, and separates
    // sections with a blank line.
    const QString text = infoCopyText(infoSections(*currentTranslations(container), facts));
    // Splitting on the blank line gives back the eight sections, which works only while no section
    // text holds a blank line of its own.
    const QStringList blocks = text.split(QStringLiteral("\n\n"));
    QCOMPARE(blocks.size(), 8);
    QCOMPARE(blocks[0], QStringLiteral("Device name\nDesk"));
    QCOMPARE(blocks[4], QStringLiteral("Command line\n/k"));
    QVERIFY(blocks[7].startsWith(QStringLiteral("Settings\n{deviceName: Desk")));
}

void DiagnosticsInfoTest::displaysAreJsonLines()
{
    // An empty display list gives an empty string, not an empty line.
    QCOMPARE(displaysText({}), QString());
    // Each display is given as id, name, size, visible position, visible size and scale factor, in
    // that order.
    const QString text = displaysText(
        {{QStringLiteral("0"), QStringLiteral("DP-1"), {2560, 1440}, {0, 0}, {2560, 1400}, 1.25},
         {QStringLiteral("1"), QStringLiteral("HDMI \"A\""), {1920, 1080}, {2560, 0}, {1920, 1080}, 1.0}});
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // Keys are written in a fixed order with no spaces, so the first line can be compared as it
    // stands.
    QCOMPARE(lines[0], QStringLiteral(R"({"id":"0","name":"DP-1","size":{"width":2560,"height":1440},)"
                                      R"("visiblePosition":{"x":0,"y":0},"visibleSize":{"width":2560,"height":1400},)"
                                      R"("scaleFactor":1.25})"));
    // The second line is parsed back because its name holds quotes, which must be escaped for the
    // line to parse.
    const auto second = nlohmann::json::parse(lines[1].toStdString());
    QCOMPARE(QString::fromStdString(second["name"].get<std::string>()), QStringLiteral("HDMI \"A\""));
    QCOMPARE(second["visiblePosition"]["x"].get<int>(), 2560);
}

QTEST_MAIN(DiagnosticsInfoTest)
#include "tst_diagnostics_info.moc"
