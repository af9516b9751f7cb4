import QtQuick
import QtQuick.Controls

// A switch named by its text. Qt's accessibility Toggle flips `checked` without emitting
// `toggled`; here Toggle and Press run what a click runs, so pages react to `onToggled`.
Switch {
    id: control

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
