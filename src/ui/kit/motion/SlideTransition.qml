import Marovelle.Kit
import QtQuick

// New content slides in from the trailing side for a positive direction while it fades in;
// old content leaves towards the leading side. A negative direction mirrors both.
Transition {
    id: transition
    property real direction: 1
    property bool appearing: true
    property int duration: Motion.fade.duration
    readonly property var from_: Transitions.slide(appearing ? Transitions.WillAppear : Transitions.Identity, direction)
    readonly property var to_: Transitions.slide(appearing ? Transitions.Identity : Transitions.DidDisappear, direction)

    NumberAnimation { property: "opacity"; from: transition.from_.opacity; to: transition.to_.opacity; duration: transition.duration }
    NumberAnimation { property: "x"; from: transition.from_.x; to: transition.to_.x; duration: transition.duration; easing.type: Easing.OutCubic }
}
