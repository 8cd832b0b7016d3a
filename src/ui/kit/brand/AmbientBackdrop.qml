import Marovelle.Kit
import QtQuick

// The slowly drifting colour background of the main content: an optional tint layer, the
// base layer and a livelier layer while active.
Item {
    id: root
    property bool active: false
    property color tint: "transparent"
    property bool paused: false

    AmbientBackdropLook { id: look; dark: Palette.dark; tint: root.tint }

    Rectangle { anchors.fill: parent; color: Palette.windowBackground }
    MeshBackdrop {
        anchors.fill: parent
        colors: look.tintColors
        speed: 0.9
        paused: root.paused
        fade: true
        opacity: look.hasTint ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: Motion.fade.duration } }
    }
    MeshBackdrop {
        anchors.fill: parent
        colors: look.baseColors
        speed: 0.8
        paused: root.paused
        fade: true
    }
    MeshBackdrop {
        anchors.fill: parent
        colors: look.activeColors
        speed: 1.8
        // It stops at once when switched off and only then fades out.
        paused: root.paused || !root.active
        fade: true
        opacity: root.active ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 1800; easing.type: Easing.InOutQuad } }
    }
}
