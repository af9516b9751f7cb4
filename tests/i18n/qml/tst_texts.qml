import QtQuick
import QtTest

Item {
    id: root
    width: 400
    height: 200
    property int count: 21
    property string peerName: "<b>Bob</b>"

    Text { id: plain; text: texts.tr.gallery.trash; textFormat: Text.PlainText }
    Text { id: counted; text: texts.plural(texts.tr.messages.movedToTrash, root.count); textFormat: Text.PlainText }
    Text {
        id: peer
        text: texts.format(texts.tr.errors.offline, { name: root.peerName })
        textFormat: Text.PlainText
    }
    Text { id: rich; text: peer.text; textFormat: Text.RichText }

    TestCase {
        name: "Texts"

        function test_bindingsRedrawOnLocaleSwitch() {
            compare(plain.text, "Trash")
            compare(counted.text, "(21) Moved to Trash")
            compare(texts.localeTag, "en")

            localeControl.setLocale("de")
            tryCompare(plain, "text", "Papierkorb")
            compare(counted.text, "(21) In den Papierkorb verschoben")
            compare(texts.localeTag, "de")
            root.count = 1
            compare(counted.text, "In den Papierkorb verschoben")
            root.count = 0
            compare(counted.text, "(0) In den Papierkorb verschoben")

            localeControl.setLocale("en")
            tryCompare(plain, "text", "Trash")
            compare(counted.text, "(0) Moved to Trash")
            root.count = 21
        }

        function test_everyKindReachesQml() {
            compare(texts.tr.common.delete, "Delete")
            compare(texts.tr.settings.themeModeLabels.dark, "Dark")
            compare(texts.tr.deviceTypes[6], "This Device")
            compare(texts.format(texts.tr.gallery.selectedOf, { selected: 3, total: 1000 }), "3 of 1000 selected")
            compare(texts.plural(texts.tr.gallery.filesSelected, 1, { name: "a.png" }), "File: a.png")
            compare(texts.plural(texts.tr.gallery.filesSelected, 2, { name: "a.png" }), "2 files selected")
        }

        function test_peerWordsStayPlainText() {
            root.peerName = "<b>Bob</b> {code}"
            compare(peer.text, "<b>Bob</b> {code} is offline")
            compare(peer.textFormat, Text.PlainText)
            // Shown as markup the tags would vanish and the label would be narrower.
            verify(peer.implicitWidth > rich.implicitWidth)
            root.peerName = "<b>Bob</b>"
        }
    }
}
