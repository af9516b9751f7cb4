import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The product's icon, name and version, what it does, and its links.
AppPage {
    id: page

    title: texts.tr.about.title

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: Math.max(15, (flick.width - 540) / 2)
            y: 20
            width: Math.min(540, flick.width - 30)
            spacing: 0

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 256
                Layout.preferredHeight: 256
                // The application icon in the size the display's pixel ratio asks for.
                source: "qrc:/kestrine/img/app_icon-" + (Screen.devicePixelRatio > 2 ? 1024
                                                         : Screen.devicePixelRatio > 1 ? 512 : 256) + ".png"
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                text: "Kestrine"
                font.pixelSize: 32
                color: theme.onSurface
                textFormat: Text.PlainText
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10
                visible: page.model.version !== ""
                text: texts.format(texts.tr.about.version, {version: page.model.version})
                color: theme.onSurfaceVariant
                textFormat: Text.PlainText
            }
            AppButton {
                Layout.alignment: Qt.AlignHCenter
                text: page.model.makerHost
                onClicked: page.model.openMakerSite()
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 20
                text: texts.tr.about.description
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: theme.onSurface
                textFormat: Text.PlainText
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 20
                text: texts.tr.about.appStoreNote
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: theme.onSurface
                textFormat: Text.PlainText
            }
            Flow {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 40
                Layout.maximumWidth: column.width
                spacing: 5
                AppButton {
                    text: texts.tr.about.licenses
                    onClicked: page.model.openLicenses()
                }
                AppButton {
                    text: texts.tr.about.termsOfUse
                    onClicked: page.model.openTermsOfUse()
                }
                AppButton {
                    text: texts.tr.about.privacyPolicy
                    onClicked: page.model.openPrivacyPolicy()
                }
            }
        }
    }
}
