#include "core/startup/LogText.h"

namespace kestrine {

QString peerTextForLog(const QString &text, qsizetype maxLength)
{
    QString out = text.left(maxLength);
    for (QChar &c : out) {
        const QChar::Category category = c.category();
        // Format characters include the bidirectional overrides that make a line read backwards.
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            c = QChar::ReplacementCharacter;
    }
    if (text.size() > maxLength)
        out += QChar(0x2026);
    return out;
}

} // namespace kestrine
