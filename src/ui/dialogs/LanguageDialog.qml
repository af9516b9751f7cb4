import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// "System" and the 22 languages, each named in its own language; choosing one applies it and
// closes the dialog. The names appear once every language has been read (it starts on opening).
AppDialog {
    id: dialog

    // LanguageChoiceModel
    property QtObject model

    title: texts.tr.settings.language

    onOpened: texts.preloadLanguages()

    Connections {
        target: dialog.model
        function onCloseRequested() {
            dialog.close()
        }
    }

    headerActions: [
        AppButton {
            visible: dialog.model !== null && dialog.model.canExport
            text: texts.tr.translationNotice.editTranslation
            iconName: "edit"
            onClicked: dialog.model.exportTranslation()
        }
    ]

    Repeater {
        model: 1 + texts.languages.length
        AppRadioRow {
            required property int index
            Layout.fillWidth: true
            text: index === 0 ? texts.tr.settings.languageOptions.system : texts.languages[index - 1].name
            checked: dialog.model !== null && dialog.model.selectedRow === index
            onClicked: dialog.model.choose(index)
        }
    }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: dialog.close()
        }
    ]
}
