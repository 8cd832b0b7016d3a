import Marovelle.Kit
import QtQuick
import QtQuick.Templates as T

// A square symbol button with the application's tooltip.
T.AbstractButton {
    id: control
    property string systemName
    property string help
    property color tint: Palette.primary
    property real size: 28
    readonly property var hint: ShortcutHints.split(help)

    hoverEnabled: true
    implicitWidth: size
    implicitHeight: size
    Accessible.name: help.length > 0 ? help : systemName
    TooltipModifier.text: hint.label
    TooltipModifier.shortcut: hint.shortcut

    background: KitShape {
        radius: 8
        color: Qt.rgba(control.tint.r, control.tint.g, control.tint.b, control.hovered ? 0.10 : 0)
        Behavior on color { enabled: !Motion.reduceMotion; ColorAnimation { duration: Motion.hover.duration } }
    }
    contentItem: Item {
        Symbol {
            anchors.centerIn: parent
            width: control.size * 0.43
            height: width
            name: control.systemName
            color: Palette.onTint(control.tint, 0.75)
        }
    }
}
