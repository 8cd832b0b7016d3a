import Marovelle.Kit
import QtQuick

// A pill with a symbol and a short, already looked-up text in a tint colour.
Item {
    id: chip
    property string icon
    property string text
    property color tint: Palette.accent

    implicitHeight: 24
    implicitWidth: 10 + 5 + label.implicitWidth + 18

    KitShape { anchors.fill: parent; radius: -1; color: Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.13) }
    Row {
        anchors.centerIn: parent
        spacing: 5
        Symbol { anchors.verticalCenter: parent.verticalCenter; width: 10; height: 10; name: chip.icon; color: chip.tint }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, chip.width - 18 - 15))
            text: chip.text
            color: chip.tint
            font.pointSize: 11 * 0.75
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
    }
}
