import Marovelle.Kit
import QtQuick

// A track's import state in a pill, or that its file is missing.
Item {
    id: badge
    property int state: 4      // a Job.State case; done by default
    property bool missing: false

    implicitHeight: 20
    implicitWidth: row.implicitWidth + 16

    StatusBadgeLook { id: look; state: badge.state; missing: badge.missing; dark: Palette.dark }
    KitShape { anchors.fill: parent; radius: -1; color: Qt.rgba(look.color.r, look.color.g, look.color.b, 0.13) }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: look.busy
            width: 10; height: 10
            name: "progress.arc"
            color: look.color
            RotationAnimation on rotation {
                running: look.busy && !Motion.reduceMotion
                from: 0; to: 360; duration: 900; loops: Animation.Infinite
            }
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: !look.busy
            width: 9; height: 9
            name: look.symbol
            color: look.color
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: look.label
            color: look.color
            font.pointSize: 10.5 * 0.75
            font.weight: Font.DemiBold
        }
    }
}
