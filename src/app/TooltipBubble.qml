import QtQuick
import Marovelle.App

// The dark capsule with the help text and the shortcut's key caps. Its size is its
// content's: the text never wraps.
Item {
    id: root
    property TooltipModel model: null
    readonly property bool shown: model !== null && model.visible
    readonly property bool above: model !== null && model.above

    // Room for the shadow inside the window.
    implicitWidth: capsule.implicitWidth + 12
    implicitHeight: capsule.implicitHeight + 12

    Item {
        id: body
        x: 6
        y: 6
        width: capsule.implicitWidth
        height: capsule.implicitHeight
        transformOrigin: root.above ? Item.Bottom : Item.Top
        scale: root.shown ? 1 : 0.86
        opacity: root.shown ? 1 : 0
        transform: Translate { y: root.shown ? 0 : (root.above ? 4 : -4) }

        Behavior on scale { NumberAnimation { duration: root.shown ? 280 : 120; easing.type: root.shown ? Easing.OutBack : Easing.OutQuad } }
        Behavior on opacity { NumberAnimation { duration: root.shown ? 200 : 120; easing.type: Easing.OutQuad } }

        // The shadow: black at 35 %, 3 points down.
        Rectangle {
            x: 0; y: 3
            width: capsule.width; height: capsule.height
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.35)
            opacity: 0.5
        }
        Rectangle {
            id: capsule
            anchors.fill: parent
            // Sized from the parts directly: a Row lays out only when it is next drawn, and
            // the controller reads this size before that.
            implicitWidth: label.implicitWidth + (keys.count > 0 ? 7 + capsWidth() : 0) + 20
            implicitHeight: Math.max(label.implicitHeight, keys.count > 0 ? 16 : 0) + 12
            function capsWidth() {
                let w = 2 * (keys.count - 1)
                for (let i = 0; i < keys.count; ++i)
                    w += keys.itemAt(i) ? keys.itemAt(i).width : 0
                return w
            }
            radius: height / 2
            color: Qt.rgba(0.11, 0.11, 0.11, 0.94)
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.12)

            Row {
                id: row
                anchors.centerIn: parent
                spacing: 7
                Text {
                    id: label
                    objectName: "tooltipText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model ? root.model.text : ""
                    color: "white"
                    font.pixelSize: 12  // 11.5, rounded: pixel sizes are whole
                    font.weight: Font.Medium
                    wrapMode: Text.NoWrap
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    visible: keys.count > 0
                    Repeater {
                        id: keys
                        model: root.model ? root.model.keys : []
                        Rectangle {
                            required property string modelData
                            width: Math.max(15, cap.implicitWidth + 6)
                            height: Math.max(16, cap.implicitHeight + 2)
                            radius: 4
                            color: Qt.rgba(1, 1, 1, 0.14)
                            Text {
                                id: cap
                                anchors.centerIn: parent
                                text: parent.modelData
                                color: Qt.rgba(1, 1, 1, 0.85)
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }
            }
        }
    }
}
