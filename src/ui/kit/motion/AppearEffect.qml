import Marovelle.Kit
import QtQuick

// Fades its content in once, when it first comes on screen: from a little below and a little
// smaller, after `delay` milliseconds. With reduced motion only the opacity moves.
Item {
    id: effect
    property int delay: 0
    property real offset: 10
    property real startScale: 0.98
    property bool shown: false
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    readonly property var state_: Transitions.appear(shown, Motion.reduceMotion, offset, startScale)

    Item {
        id: holder
        anchors.fill: parent
        opacity: effect.state_.opacity
        scale: effect.state_.scale
        transform: Translate {
            y: effect.state_.y
            Behavior on y { NumberAnimation { duration: Motion.fade.duration; easing.type: Motion.fade.easingType } }
        }
        Behavior on opacity { NumberAnimation { duration: Motion.fade.duration; easing.type: Motion.fade.easingType } }
        Behavior on scale { NumberAnimation { duration: Motion.fade.duration; easing.type: Motion.fade.easingType } }
    }
    Timer {
        interval: Math.max(effect.delay, 0)
        running: !effect.shown && effect.visible
        onTriggered: effect.shown = true
    }
}
