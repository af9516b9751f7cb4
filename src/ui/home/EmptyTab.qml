import QtQuick

// The frame of a tab whose screen is not built yet.
Item {
    property QtObject model: null
}
