import QtQuick
import Marovelle.App

// The one floating window of every tooltip: no frame, no focus, transparent to the
// mouse. The controller reads the bubble's fitting size and places the window.
Window {
    id: panel
    objectName: "tooltipPanel"
    property TooltipModel model: null
    readonly property real fittingWidth: bubble.implicitWidth
    readonly property real fittingHeight: bubble.implicitHeight

    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowTransparentForInput
           | Qt.WindowDoesNotAcceptFocus | Qt.WindowStaysOnTopHint
    color: "transparent"
    width: 120
    height: 34

    TooltipBubble {
        id: bubble
        model: panel.model
        anchors.fill: parent
    }
}
