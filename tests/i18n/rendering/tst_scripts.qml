import QtQuick
import QtTest

// The shipped texts on screen: Arabic runs right to left, and every character of every locale
// is drawn from an installed font rather than as a "no glyph" box.
Item {
    id: root
    width: 600
    height: 300

    property string sample: ""

    // Alignment left at its default, as in the program's pages: it follows the text's direction.
    Text { id: label; width: root.width; text: root.sample; textFormat: Text.PlainText }
    TextInput { id: line; width: root.width; readOnly: true; text: root.sample }

    function textsOf(node, into) {
        if (typeof node === "string")
            into.push(node)
        else
            for (const key in node)
                textsOf(node[key], into)
        return into
    }

    TestCase {
        name: "Scripts"

        function switchTo(tag) {
            localeSwitch.setLocale(tag)
            tryCompare(texts, "localeTag", tag)
        }

        function test_direction_data() {
            return [
                { tag: "ar this device", locale: "ar", text: () => texts.tr.deviceTypes[6], rtl: true },
                { tag: "ar moved to trash", locale: "ar",
                  text: () => texts.plural(texts.tr.messages.movedToTrash, 3), rtl: true },
                { tag: "ar selected of", locale: "ar",
                  text: () => texts.format(texts.tr.gallery.selectedOf, { selected: 3, total: 120 }), rtl: true },
                // ar keeps the English notice title, which reads left to right.
                { tag: "ar notice title", locale: "ar", text: () => texts.tr.translationNotice.noticeTitle, rtl: false },
                { tag: "de this device", locale: "de", text: () => texts.tr.deviceTypes[6], rtl: false },
                { tag: "ja moved to trash", locale: "ja", text: () => texts.plural(texts.tr.messages.movedToTrash, 3),
                  rtl: false },
            ]
        }

        function test_direction(data) {
            switchTo(data.locale)
            root.sample = data.text()
            verify(root.sample.length > 3, root.sample)
            compare(label.effectiveHorizontalAlignment, data.rtl ? Text.AlignRight : Text.AlignLeft, root.sample)
            // The first character sits at the right end of a right-to-left line.
            const start = line.positionToRectangle(0).x
            const end = line.positionToRectangle(line.length).x
            compare(start > end, data.rtl, root.sample + ": " + start + " → " + end)
            root.sample = ""
        }

        function test_everyGlyphIsInAFont_data() {
            return texts.languages.map(language => ({ tag: language.tag }))
        }

        function test_everyGlyphIsInAFont(data) {
            switchTo(data.tag)
            const all = root.textsOf(texts.tr, []).join(" ")
            verify(all.length > 2000, data.tag)
            root.sample = all
            const shaped = glyphs.probe(label.font, root.sample)
            compare(shaped.missing, "", data.tag + " drawn with " + shaped.families.join(", "))
            verify(shaped.families.length > 0)
            root.sample = ""
        }
    }
}
