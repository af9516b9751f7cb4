import QtQuick
import QtQuick.Controls

// A check box named by its text; accessibility Toggle and Press run what a click runs.
CheckBox {
    id: control

    font.capitalization: Font.MixedCase
    Accessible.name: text
    Accessible.onToggleAction: {
        control.toggle()
        control.toggled()
    }
    Accessible.onPressAction: {
        control.toggle()
        control.toggled()
    }
}
