import Marovelle.Kit
import Marovelle.Library
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The library page: its toolbar, the import line, then the empty library or the track
// table. Which region shows and every text come from the page's model.
Rectangle {
    id: page
    objectName: "libraryPage"
    property LibraryPageModel model: null
    // The toolbar leaves the library; DJ and party mode hide it.
    property bool showsToolbar: true

    color: Palette.backdrop

    // An empty library glows while music comes in.
    AmbientBackdrop {
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: 340
        clip: true
        visible: page.model !== null && page.model.empty
        active: page.model !== null && page.model.importing
        paused: !page.showsToolbar
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: toolbar
            objectName: "libraryToolbar"
            Layout.fillWidth: true
            Layout.preferredHeight: page.showsToolbar ? 44 : 0
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            visible: page.showsToolbar
            spacing: 8
            Column {
                Layout.alignment: Qt.AlignVCenter
                Text {
                    objectName: "pageTitle"
                    text: page.model ? page.model.title : ""
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    color: Palette.primary
                }
                Text {
                    objectName: "pageSubtitle"
                    text: page.model ? page.model.subtitle : ""
                    font.pixelSize: 11
                    color: Palette.secondary
                }
            }
            Item { Layout.fillWidth: true }
            TextField {
                id: search
                objectName: "librarySearch"
                Layout.preferredWidth: 240
                placeholderText: page.model ? page.model.searchPrompt : ""
                selectByMouse: true
                leftPadding: 10
                color: Palette.primary
                placeholderTextColor: Palette.secondary
                background: Rectangle {
                    radius: 8
                    color: Qt.rgba(Palette.primary.r, Palette.primary.g, Palette.primary.b, 0.06)
                    border.width: 1
                    border.color: search.activeFocus ? Palette.accent
                                                     : Qt.rgba(Palette.primary.r, Palette.primary.g, Palette.primary.b, 0.1)
                }
                onTextEdited: page.model.typeSearch(text)
                // The UI state's text wins when it changes elsewhere.
                Connections {
                    target: page.model
                    function onSearchTextChanged() {
                        if (search.text !== page.model.searchText && !search.activeFocus)
                            search.text = page.model.searchText
                    }
                }
            }
            Repeater {
                model: page.model ? page.model.toolbar : []
                SoftButton {
                    required property var modelData
                    objectName: "toolbar-" + modelData.id
                    text: modelData.title
                    tint: Palette.primary
                    TooltipModifier.text: modelData.help
                    onClicked: page.model.trigger(modelData.id)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            LibraryEmptyView {
                anchors.fill: parent
                visible: page.model !== null && page.model.empty
                model: page.model
            }

            TrackTable {
                id: table
                objectName: "libraryTable"
                anchors.fill: parent
                anchors.margins: 10
                visible: page.model !== null && !page.model.empty
                list: page.model ? page.model.list : null
            }
        }
    }

    // The import line: as wide as the queue's progress, gone when nothing is imported.
    Rectangle {
        objectName: "importLine"
        anchors { top: parent.top; left: parent.left }
        height: 2
        radius: 1
        width: page.width * (page.model ? page.model.importProgress : 0)
        opacity: page.model !== null && page.model.importing ? 1 : 0
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Palette.spectrumBlue }
            GradientStop { position: 1; color: Palette.spectrumViolet }
        }
        Behavior on width { enabled: !Motion.reduceMotion; SpringAnimation { spring: 4; damping: 1 } }
        Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 400 } }
    }
}
