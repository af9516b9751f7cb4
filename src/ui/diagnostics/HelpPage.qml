import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The help text and the way to the product's page.
AppPage {
    id: page

    title: texts.tr.help.title

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 30
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: Math.max(15, (flick.width - 540) / 2)
            y: 15
            width: Math.min(540, flick.width - 30)
            spacing: 0

            Label {
                Layout.fillWidth: true
                // Words only: the text comes from a language file, which may not fetch, show a
                // file or link anywhere (see HelpText.h).
                text: page.model.render(texts.tr.help.content)
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                color: theme.onSurface
                lineHeight: 1.15
            }
            AppButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 30
                Layout.bottomMargin: 30
                text: texts.tr.help.visitWebsite
                onClicked: page.model.openWebsite()
            }
        }
    }
}
