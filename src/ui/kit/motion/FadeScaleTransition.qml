import Marovelle.Kit
import QtQuick

// Content that comes grows from `startScale` while it fades in; content that goes shrinks
// back to it while it fades out. `appearing` picks the direction.
Transition {
    id: transition
    property real startScale: 0.96
    property bool appearing: true
    property int duration: Motion.fade.duration
    readonly property var from_: Transitions.fadeScale(appearing ? Transitions.WillAppear : Transitions.Identity, startScale)
    readonly property var to_: Transitions.fadeScale(appearing ? Transitions.Identity : Transitions.DidDisappear, startScale)

    NumberAnimation { property: "opacity"; from: transition.from_.opacity; to: transition.to_.opacity; duration: transition.duration }
    NumberAnimation { property: "scale"; from: transition.from_.scale; to: transition.to_.scale; duration: transition.duration; easing.type: Easing.OutCubic }
}
