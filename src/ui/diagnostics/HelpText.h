#pragma once

#include <QString>

namespace kestrine {

// The help text, Markdown from a language file, as rich text that can do nothing but show words:
// raw HTML stays literal text, images are dropped and links become plain text. A translation
// could otherwise make the program fetch an address or show a local file when the page opens,
// or put a link one click away.
QString helpTextHtml(const QString &markdown);

} // namespace kestrine
