import Marovelle.Kit
import QtQuick

// The grip behind a screen's own top bar, reaching `inset` past it on each side; the bar's
// controls named in `occupied` take their clicks themselves.
WindowGrip {
    id: grip
    property real insetTop: 0
    property real insetLeading: 0
    property real insetBottom: 0
    property real insetTrailing: 0

    anchors.fill: parent
    anchors.topMargin: -insetTop
    anchors.leftMargin: -insetLeading
    anchors.bottomMargin: -insetBottom
    anchors.rightMargin: -insetTrailing
    z: -1
    Accessible.ignored: true
    TooltipModifier.text: toolTip
}
