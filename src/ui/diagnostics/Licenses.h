#pragma once

#include <QList>
#include <QString>

namespace kestrine {

// A library the program is built with and its licence, as Debian's copyright file gives it.
struct LicenseEntry {
    QString name;
    QString package;
    QString text;

    bool operator==(const LicenseEntry &) const = default;
};

// The licences gathered at build time (tools/collect_licenses.py), in the build's order; empty
// when the resource is missing or unreadable.
QList<LicenseEntry> bundledLicenses();

} // namespace kestrine
