import Marovelle.Kit
import QtQuick

// A compact value with its unit in capitals, in a thin rounded outline.
Item {
    id: readout
    property string value
    property string unit
    property color tint: Palette.primary
    property real size: 12

    implicitHeight: 22
    implicitWidth: row.implicitWidth + 16

    KitShape {
        anchors.fill: parent
        radius: 6
        strokeColor: Qt.rgba(readout.tint.r, readout.tint.g, readout.tint.b, 0.3)
        strokeWidth: 1
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Text {
            id: valueText
            text: readout.value
            color: Palette.onTint(readout.tint, 0.9)
            font.pointSize: readout.size * 0.75
            font.weight: Font.DemiBold
        }
        Text {
            anchors.baseline: valueText.baseline
            text: readout.unit.toUpperCase()
            color: Palette.secondary
            font.pointSize: readout.size * 0.64 * 0.75
            font.weight: Font.Bold
            font.letterSpacing: 0.6
        }
    }
}
