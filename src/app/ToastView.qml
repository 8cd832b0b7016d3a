import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marovelle.App

// The UI state's toast at the bottom of the window: its text and the actions it offers.
Item {
    id: root
    property ToastViewModel model: null
    readonly property bool shown: model !== null && model.shown

    implicitWidth: bubble.implicitWidth
    implicitHeight: bubble.implicitHeight
    // Keeps the last text while the toast fades out.
    property string text: ""
    Connections {
        target: root.model
        function onChanged() {
            if (root.model.shown)
                root.text = root.model.text
        }
    }

    Rectangle {
        id: bubble
        objectName: "toast"
        anchors.centerIn: parent
        implicitWidth: row.implicitWidth + 32
        implicitHeight: row.implicitHeight + 16
        radius: height / 2
        color: palette.base
        border.color: palette.mid
        opacity: root.shown ? 1 : 0
        visible: opacity > 0
        // Spoken by the screen reader as it appears.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.text
        Behavior on opacity { NumberAnimation { duration: root.shown ? 200 : 140; easing.type: root.shown ? Easing.OutQuad : Easing.InQuad } }

        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 12
            Label {
                objectName: "toastText"
                text: root.text
                color: palette.text
            }
            Repeater {
                model: root.model ? root.model.actions : []
                Button {
                    required property var modelData
                    required property int index
                    flat: true
                    text: modelData.title
                    onClicked: root.model.choose(index)
                }
            }
        }
    }
}
