import Marovelle.Kit
import Marovelle.Library
import QtQuick
import QtQuick.Layouts

// The library without any track: an invitation to bring music in, at the bottom of the
// page, and the four tiles of what Marovelle measures.
Item {
    id: root
    objectName: "libraryEmptyState"
    property LibraryPageModel model: null
    readonly property var content: model ? model.emptyState : ({})

    ColumnLayout {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 26 }
        spacing: 0

        AppearEffect {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 26
            delay: 200
            offset: 10
            startScale: 0.98
            ColumnLayout {
                spacing: 10
                width: 460
                Symbol {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    name: root.content.icon || ""
                    visible: exists
                    gradient: Palette.accentGradient
                }
                Text {
                    objectName: "emptyTitle"
                    Layout.alignment: Qt.AlignHCenter
                    text: root.content.title || ""
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    color: Palette.primary
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: root.content.message || ""
                    font.pixelSize: 13
                    color: Palette.secondary
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 6
                    spacing: 10
                    GradientButton {
                        objectName: "addMusicButton"
                        text: root.content.action || ""
                        onClicked: root.model.addMusic()
                    }
                    Text {
                        text: root.content.keys || ""
                        font.pixelSize: 12
                        color: Palette.secondary
                        Accessible.name: root.content.keysLabel || ""
                    }
                }
            }
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            Repeater {
                model: root.content.tiles || []
                AppearEffect {
                    id: appear
                    required property var modelData
                    required property int index
                    delay: 500 + index * 80
                    offset: 14
                    startScale: 0.94
                    Rectangle {
                        id: tile
                        objectName: "tile-" + (appear.modelData.id || appear.index)
                        readonly property bool opens: (appear.modelData.id || "") !== ""
                        height: 32
                        width: tileRow.implicitWidth + 26
                        radius: 16
                        color: Qt.rgba(Palette.primary.r, Palette.primary.g, Palette.primary.b, hover.hovered ? 0.08 : 0.05)
                        border.width: 1
                        border.color: Qt.rgba(Palette.primary.r, Palette.primary.g, Palette.primary.b, 0.07)
                        TooltipModifier.text: appear.modelData.help || ""
                        HoverHandler { id: hover }
                        TapHandler { enabled: tile.opens; onTapped: root.model.openPlaylists() }
                        Row {
                            id: tileRow
                            anchors.centerIn: parent
                            spacing: 8
                            Symbol {
                                width: 14; height: 14
                                anchors.verticalCenter: parent.verticalCenter
                                name: appear.modelData.icon
                                visible: exists
                                scale: hover.hovered ? 1.15 : 1
                                gradient: Palette.accentGradient
                                Behavior on scale { enabled: !Motion.reduceMotion; SpringAnimation { spring: 5; damping: 0.62 } }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: appear.modelData.caption
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: Palette.secondary
                            }
                        }
                    }
                }
            }
        }
    }
}
