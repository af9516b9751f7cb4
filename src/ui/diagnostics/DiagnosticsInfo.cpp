/*
 * Turns the gathered diagnostics facts into the info tab's titled text sections, and into the
 * plain text that copying puts on the clipboard. infoSections fixes the order and takes the titles
 * from the current translations. displaysText and settingsText shape the two many-field values
 * that go into it.
 */
#include "ui/diagnostics/DiagnosticsInfo.h"

#include "core/records/Codecs.h"

#include <nlohmann/json.hpp>

namespace kestrine {

QString displaysText(const QList<DisplayFacts> &displays)
{
    QStringList lines;
    for (const DisplayFacts &d : displays) {
        // ordered_json keeps keys in insertion order, so each line reads id, name, size,
        // visiblePosition, visibleSize, scaleFactor rather than sorted.
        nlohmann::ordered_json line;
        // toStdString yields UTF-8, the encoding dump expects for a screen name with non-ASCII
        // characters.
        line["id"] = d.id.toStdString();
        line["name"] = d.name.toStdString();
        line["size"] = {{"width", d.size.width()}, {"height", d.size.height()}};
        line["visiblePosition"] = {{"x", d.visiblePosition.x()}, {"y", d.visiblePosition.y()}};
        line["visibleSize"] = {{"width", d.visibleSize.width()}, {"height", d.visibleSize.height()}};
        line["scaleFactor"] = d.scaleFactor;
        lines << QString::fromStdString(line.dump());
    }
    return lines.join(QLatin1Char('\n'));
}

QString settingsText(const SettingsState &settings)
{
    // "SettingsState(deviceName: …, …)" without the record's name and parentheses.
    const QString text = toText(settings);
    const QString head = QStringLiteral("SettingsState(");
    // Example: "SettingsState(port: 53317)" becomes "{port: 53317}". Text of any other shape is
    // wrapped whole, so "X" becomes "{X}".
    const QString fields = text.startsWith(head) && text.endsWith(QLatin1Char(')'))
                               ? text.mid(head.size()).chopped(1)
                               : text;
    return QLatin1Char('{') + fields + QLatin1Char('}');
}

QList<InfoSection> infoSections(const Translations &t, const DiagnosticsFacts &f)
{
    QString commandLine = f.executablePath;
    if (!f.arguments.isEmpty())
        commandLine += QLatin1Char(' ') + f.arguments.join(QLatin1Char(' '));
    return {
        {t.settings().deviceName(), f.settings.deviceName},
        {t.networkLog().ip(), f.localIps.isEmpty() ? QStringLiteral("-") : f.localIps.join(QLatin1Char('\n'))},
        {t.settings().port(), QString::number(f.settings.port)},
        {t.networkLog().os(), QStringLiteral("Linux\n") + f.osVersion + QLatin1Char('\n') + f.localeName},
        {t.networkLog().commandLine(), commandLine},
        {t.networkLog().systemInfo(), f.deviceInformation.value_or(QStringLiteral("-"))},
        {t.networkLog().displays(), f.displays},
        {t.settings().title(), settingsText(f.settings)},
    };
}

QString infoCopyText(const QList<InfoSection> &sections)
{
    QStringList blocks;
    for (const InfoSection &s : sections)
        blocks << s.title + QLatin1Char('\n') + s.text;
    // Example: sections ("A", "1") and ("B", "2") give "A\n1\n\nB\n2".
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace kestrine
