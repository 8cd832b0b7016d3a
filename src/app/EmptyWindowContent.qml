import QtQuick

// The frame of a window whose views come with their own features.
Item {
    property QtObject model: null
    readonly property size minimumSize: Qt.size(480, 400)
}
