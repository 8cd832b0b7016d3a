import Marovelle.Kit
import QtQuick

// A text that changes in place: the old one rises 7 points and fades, the new one rises into
// place from 7 below.
Transition {
    id: transition
    property bool appearing: true
    property int duration: Motion.fade.duration
    readonly property var from_: Transitions.textMorph(appearing ? Transitions.WillAppear : Transitions.Identity)
    readonly property var to_: Transitions.textMorph(appearing ? Transitions.Identity : Transitions.DidDisappear)

    NumberAnimation { property: "opacity"; from: transition.from_.opacity; to: transition.to_.opacity; duration: transition.duration }
    NumberAnimation { property: "y"; from: transition.from_.y; to: transition.to_.y; duration: transition.duration; easing.type: Easing.OutCubic }
}
