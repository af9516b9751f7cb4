/*
 * Scans the pattern left to right and copies the text between "{name}" spans; values that have
 * been inserted are never scanned again.
 */
#include "TextFormat.h"

#include <algorithm>

namespace kestrine {

QString substitute(const QString &pattern, const TextParams &params)
{
    QString out;
    out.reserve(pattern.size());
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        const qsizetype open = pattern.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const qsizetype close = pattern.indexOf(QLatin1Char('}'), open + 1);
        // An unclosed brace ends the scan, and the rest of the pattern is copied verbatim after
        // the loop.
        if (close < 0)
            break;
        out += QStringView(pattern).mid(pos, open - pos);
        const QStringView name = QStringView(pattern).mid(open + 1, close - open - 1);
        // On duplicate names the first pair wins. An unknown name copies only "{" and resumes
        // after it, so with name=Ann, "{{name}" gives "{Ann".
        const auto param = std::find_if(params.begin(), params.end(), [&](const auto &p) { return p.first == name; });
        if (param != params.end()) {
            out += param->second;
            pos = close + 1;
        } else {
            out += QLatin1Char('{');
            pos = open + 1;
        }
    }
    out += QStringView(pattern).mid(pos);
    return out;
}

} // namespace kestrine
