import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common
import Kestrine.Dialogs

// System, light or dark: choosing one answers its index; Cancel answers nothing.
AppDialog {
    id: dialog

    // The ThemeMode index shown as chosen.
    property int selected: 0

    title: texts.tr.settings.theme

    Repeater {
        model: [texts.tr.settings.themeModeLabels.system, texts.tr.settings.themeModeLabels.light,
                texts.tr.settings.themeModeLabels.dark]
        AppRadioRow {
            required property int index
            required property string modelData
            Layout.fillWidth: true
            text: modelData
            checked: index === dialog.selected
            onClicked: dialog.answerWith(index)
        }
    }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: dialog.close()
        }
    ]
}
