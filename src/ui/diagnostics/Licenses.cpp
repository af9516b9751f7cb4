/*
 * Reads the licence list bundled as a Qt resource and parses it leniently, dropping what does not
 * fit.
 */
#include "ui/diagnostics/Licenses.h"

#include <QFile>

#include <nlohmann/json.hpp>

namespace kestrine {

QList<LicenseEntry> bundledLicenses()
{
    QFile file(QStringLiteral(":/kestrine/licenses.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // With exceptions off, malformed JSON parses to a discarded value, which is not an array, so
    // the function returns an empty list instead of throwing.
    const nlohmann::json list = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!list.is_array())
        return {};
    QList<LicenseEntry> entries;
    for (const auto &item : list) {
        // Items that are not objects are skipped. A missing or non-string field becomes an empty
        // string, so an entry is kept even if all three fields are empty.
        if (!item.is_object())
            continue;
        const auto text = [&item](const char *key) {
            const auto it = item.find(key);
            return it != item.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        };
        entries.append({text("name"), text("package"), text("text")});
    }
    return entries;
}

} // namespace kestrine
