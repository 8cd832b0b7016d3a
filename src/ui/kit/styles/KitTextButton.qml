import Marovelle.Kit
import QtQuick
import QtQuick.Templates as T

// The body shared by the kit's four text buttons; the look's rules live in ButtonLook.
T.AbstractButton {
    id: control
    property alias style: look.style
    property alias prominent: look.prominent
    property color tint: Palette.accent

    hoverEnabled: true
    implicitHeight: look.height
    implicitWidth: Math.ceil(label.implicitWidth) + 2 * look.padding
    opacity: look.opacity
    scale: look.scale

    Behavior on opacity { enabled: look.style === ButtonLook.Gradient && !Motion.reduceMotion; NumberAnimation { duration: Motion.hover.duration; easing.type: Motion.hover.easingType } }
    Behavior on scale {
        enabled: !Motion.reduceMotion
        NumberAnimation { duration: Motion.snappy.duration; easing.type: Motion.snappy.easingType; easing.overshoot: Motion.snappy.overshoot }
    }

    ButtonLook {
        id: look
        tint: control.tint
        hovering: control.hovered
        pressed: control.pressed
        enabled: control.enabled
        dark: Palette.dark
    }

    background: Item {
        // Glass buttons float over artwork: a dark translucent pane stands in for the blur.
        KitShape {
            anchors.fill: parent
            visible: look.style === ButtonLook.Glass
            radius: -1
            color: Qt.rgba(0, 0, 0, 0.28)
        }
        KitShape {
            anchors.fill: parent
            radius: look.radius
            color: look.fill
            gradient: look.fillGradient
            gradientOpacity: look.fillGradientOpacity
            Behavior on color { enabled: !Motion.reduceMotion; ColorAnimation { duration: Motion.hover.duration } }
        }
        KitShape {
            anchors.fill: parent
            radius: look.radius
            color: look.hoverWash
            Behavior on color { enabled: !Motion.reduceMotion; ColorAnimation { duration: Motion.hover.duration } }
        }
        KitShape {
            anchors.fill: parent
            radius: look.radius
            color: look.pressWash
        }
        Item {
            id: sheenArea
            anchors.fill: parent
            visible: look.sheen
            clip: true
            Rectangle {
                id: sheen
                width: parent.width * 0.45
                height: parent.height
                x: -0.6 * parent.width
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
                    GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.22) }
                    GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
                }
            }
            NumberAnimation {
                id: sweep
                target: sheen
                property: "x"
                from: -0.6 * sheenArea.width
                to: 1.1 * sheenArea.width
                duration: 700
                easing.type: Easing.OutCubic
            }
        }
        KitShape {
            anchors.fill: parent
            radius: look.radius
            strokeColor: look.border
            strokeGradient: look.borderGradient
            strokeOpacity: look.borderOpacity
            strokeWidth: look.borderWidth
        }
    }

    // Each entry sweeps the sheen across once, from the leading side.
    onHoveredChanged: {
        if (hovered && look.sheen && !Motion.reduceMotion) {
            sweep.stop()
            sweep.start()
        }
    }

    contentItem: Text {
        id: label
        text: control.text
        font.pointSize: look.fontSize * 0.75
        font.weight: look.fontWeight
        color: look.labelColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
