import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marovelle.App

// Every key equivalent of the menu bar, menu by menu.
Item {
    id: root
    property KeyboardShortcutsModel model: null
    readonly property size minimumSize: Qt.size(420, 420)

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 18
            Label {
                Layout.topMargin: 20
                Layout.leftMargin: 24
                text: root.model ? root.model.heading : ""
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            Label {
                Layout.leftMargin: 24
                visible: root.model !== null && root.model.sections.length === 0
                text: root.model ? root.model.emptyText : ""
                color: palette.placeholderText
            }
            Repeater {
                objectName: "sections"
                model: root.model ? root.model.sections : []
                ColumnLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    spacing: 6
                    Label {
                        text: modelData.title
                        font.weight: Font.DemiBold
                        font.pixelSize: 13
                        color: palette.placeholderText
                    }
                    Repeater {
                        model: modelData.entries
                        RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Label { text: modelData.title; Layout.fillWidth: true; elide: Text.ElideRight }
                            Label { text: modelData.keys; font.family: "monospace"; color: palette.placeholderText }
                        }
                    }
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
