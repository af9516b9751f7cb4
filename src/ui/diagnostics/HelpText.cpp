/*
 * Converts help Markdown into HTML that can only show text. The GitHub dialect is parsed with
 * MarkdownNoHTML, so inline HTML stays literal. A first pass over the parsed document collects
 * each image or link fragment; a second pass deletes the images and strips the links' formatting,
 * leaving their words. The result is Qt's own HTML for the edited document.
 */
#include "ui/diagnostics/HelpText.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace kestrine {

QString helpTextHtml(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                    QTextDocument::MarkdownNoHTML));

    struct Span {
        int position;
        int length;
        bool image;
    };
    QList<Span> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // A fragment counts as a link when either the anchor flag or an href property is set.
            if (format.isImageFormat() || format.isAnchor() || format.hasProperty(QTextFormat::AnchorHref))
                spans.append({fragment.position(), fragment.length(), format.isImageFormat()});
        }
    }
    // From the end, so that removing an image leaves the positions before it as they were.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.position > b.position; });
    for (const Span &span : spans) {
        QTextCursor cursor(&document);
        cursor.setPosition(span.position);
        cursor.setPosition(span.position + span.length, QTextCursor::KeepAnchor);
        if (span.image) {
            // Deleting an image shortens the document only after this position, so the spans still
            // to come, all earlier, are unaffected.
            cursor.removeSelectedText();
            continue;
        }
        // Starting from the fragment's current format keeps bold, italic and the like; only the
        // link's anchor, underline and colour are dropped.
        QTextCharFormat plain = cursor.charFormat();
        plain.setAnchor(false);
        plain.clearProperty(QTextFormat::AnchorHref);
        plain.clearProperty(QTextFormat::AnchorName);
        plain.clearProperty(QTextFormat::TextUnderlineStyle);
        plain.clearProperty(QTextFormat::FontUnderline);
        // Without the link's colour, the text takes the same colour as the words around it.
        plain.clearForeground();
        cursor.setCharFormat(plain);
    }
    return document.toHtml();
}

} // namespace kestrine
