import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marovelle.App

// The licence notices: the list on the left, the chosen notice on the right.
Item {
    id: root
    property CreditsModel model: null
    readonly property size minimumSize: Qt.size(560, 400)
    property int selection: 0

    Label {
        anchors.centerIn: parent
        visible: root.model !== null && !root.model.hasCatalog
        text: root.model ? root.model.emptyText : ""
        color: palette.placeholderText
    }

    RowLayout {
        anchors.fill: parent
        visible: root.model !== null && root.model.hasCatalog
        spacing: 0
        ListView {
            id: list
            objectName: "notices"
            Layout.preferredWidth: 220
            Layout.fillHeight: true
            clip: true
            model: root.model ? root.model.notices : []
            currentIndex: root.selection
            header: Label {
                padding: 16
                text: root.model ? root.model.heading : ""
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            delegate: ItemDelegate {
                required property var modelData
                required property int index
                width: ListView.view.width
                text: modelData.name
                highlighted: index === root.selection
                onClicked: root.selection = index
            }
        }
        ScrollView {
            id: detail
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            readonly property var notice: root.model && root.model.notices.length > root.selection
                                          ? root.model.notices[root.selection] : null
            ColumnLayout {
                width: parent.width
                spacing: 8
                Label {
                    Layout.topMargin: 16
                    Layout.leftMargin: 16
                    text: detail.notice ? detail.notice.name : ""
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.leftMargin: 16
                    text: detail.notice ? detail.notice.caption : ""
                    color: palette.placeholderText
                }
                Label {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: detail.notice ? detail.notice.text : ""
                }
            }
        }
    }
}
