import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common
import Kestrine.Dialogs

// Dynamic colours or one of the swatches; the window recolours at each change. Cancel puts back
// the colour the dialog opened with; OK keeps the chosen one; Escape or a tap outside leave the
// last colour as it is.
AppDialog {
    id: dialog

    // PrimaryColorModel
    property QtObject model

    title: texts.tr.settings.primaryColor

    AppSwitchRow {
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        text: texts.tr.settings.primaryColorLabels.dynamic
        checked: dialog.model.dynamic
        onToggled: dialog.model.setDynamic(checked)
    }

    Divider {
        Layout.fillWidth: true
        Layout.bottomMargin: 12
    }

    Item {
        id: pickerBox
        Layout.fillWidth: true
        Layout.preferredHeight: dialog.model.dynamic ? 250 : grid.implicitHeight
        clip: true
        Behavior on Layout.preferredHeight {
            NumberAnimation { duration: 500; easing.type: Easing.InOutQuad }
        }

        Grid {
            id: grid
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !dialog.model.dynamic
            columns: Window.width > Window.height ? 5 : 4
            spacing: 12
            Repeater {
                model: dialog.model.swatches
                AppColorSwatch {
                    required property int index
                    required property color modelData
                    color: modelData
                    tooltip: modelData.toString().toUpperCase()
                    selected: index === dialog.model.selectedIndex
                    onClicked: dialog.model.choose(index)
                }
            }
        }
    }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: {
                dialog.model.cancel()
                dialog.answerWith(false)
            }
        },
        AppButton {
            text: texts.tr.common.ok
            variant: "filled"
            onClicked: {
                dialog.model.accept()
                dialog.answerWith(true)
            }
        }
    ]
}
