import Marovelle.Kit
import QtQuick

// Fades a list row in once, rising 10 points, after `delay` milliseconds.
Item {
    id: effect
    property int delay: 0
    property bool shown: false
    default property alias content: holder.data
    readonly property var state_: Transitions.rowAppear(shown)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: effect.state_.opacity
        transform: Translate {
            y: effect.state_.y
            Behavior on y { NumberAnimation { duration: Motion.fade.duration; easing.type: Motion.fade.easingType } }
        }
        Behavior on opacity { NumberAnimation { duration: Motion.fade.duration; easing.type: Motion.fade.easingType } }
    }
    Timer {
        interval: Math.max(effect.delay, 0)
        running: !effect.shown && effect.visible
        onTriggered: effect.shown = true
    }
}
