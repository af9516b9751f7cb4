#pragma once

#include "core/records/Records.h"
#include "i18n/Translations.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrine {

// One display as the info tab lists it.
struct DisplayFacts {
    QString id;
    QString name;
    QSize size;
    QPoint visiblePosition;
    QSize visibleSize;
    double scaleFactor = 1.0;

    bool operator==(const DisplayFacts &) const = default;
};

// One JSON object per display, one per line; empty for no display.
QString displaysText(const QList<DisplayFacts> &displays);

// What the info tab shows, gathered by the page.
struct DiagnosticsFacts {
    SettingsState settings;
    QStringList localIps;
    QString osVersion;   // "Debian GNU/Linux 12 (bookworm)"
    QString localeName;  // the platform's locale, "de_DE"
    QString executablePath;
    QStringList arguments;
    // The device information's text form; none until it has been read.
    std::optional<QString> deviceInformation;
    QString displays;
};

struct InfoSection {
    QString title;
    QString text;

    bool operator==(const InfoSection &) const = default;
};

// The settings record's fields as "{deviceName: …, port: …, …}".
QString settingsText(const SettingsState &settings);

// Device name, IP, port, OS, command line, system info, displays, settings: in this order.
QList<InfoSection> infoSections(const Translations &texts, const DiagnosticsFacts &facts);

// "title\ntext" per section, sections apart by an empty line.
QString infoCopyText(const QList<InfoSection> &sections);

} // namespace kestrine
