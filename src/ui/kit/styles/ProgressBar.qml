import Marovelle.Kit
import QtQuick

// A thin capsule bar: a determinate fill with an optional moving sheen, or, for a negative
// progress, a sliding segment.
Item {
    id: bar
    property real progress: 0
    property bool active: false

    implicitHeight: 4
    implicitWidth: 120
    clip: true

    ProgressBarGeometry {
        id: geometry
        progress: bar.progress
        width: bar.width
        height: bar.height
        active: bar.active
    }
    KitShape { anchors.fill: parent; radius: -1; color: Palette.alpha(Palette.primary, 0.07) }
    Item {
        visible: !geometry.indeterminate
        width: geometry.fillWidth
        height: bar.height
        clip: true
        Behavior on width {
            enabled: !Motion.reduceMotion
            NumberAnimation { duration: Motion.settle.duration; easing.type: Motion.settle.easingType }
        }
        KitShape { anchors.fill: parent; radius: -1; gradient: Palette.accentGradient }
        Rectangle {
            visible: geometry.sheenVisible
            x: geometry.sheenX
            width: ProgressBarGeometry.sheenWidth
            height: bar.height
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.45) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
            }
        }
    }
    KitShape {
        visible: geometry.indeterminate
        x: geometry.segmentX
        width: geometry.segmentWidth
        height: bar.height
        radius: -1
        gradient: Palette.accentGradient
    }
    NumberAnimation {
        target: geometry
        property: "phase"
        running: !Motion.reduceMotion && bar.visible
        from: 0; to: 1; duration: 1500; loops: Animation.Infinite
    }
    Binding { when: Motion.reduceMotion; target: geometry; property: "phase"; value: ProgressBarGeometry.restingPhase }
}
