import QtQuick
import QtQuick.Controls

// A radio button named by its text; accessibility Toggle and Press choose it as a click does.
RadioButton {
    id: control

    Accessible.name: text
    Accessible.onToggleAction: control.choose()
    Accessible.onPressAction: control.choose()

    function choose() {
        if (checked)
            return
        toggle()
        toggled()
        clicked()
    }
}
