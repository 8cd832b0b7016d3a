import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marovelle.App

// The playlist-file import sheet over the main window, shown while its model exists.
Popup {
    id: sheet
    objectName: "playlistExchangeView"
    property PlaylistExchangeModel model: null

    visible: model !== null
    modal: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 590
    padding: 26
    onClosed: if (model) model.dismiss()

    contentItem: ColumnLayout {
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: sheet.model ? sheet.model.texts.title : ""
                font.pixelSize: 22
                font.bold: true
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "doneButton"
                text: sheet.model ? sheet.model.texts.done : ""
                flat: true
                onClicked: sheet.model.dismiss()
            }
        }
        Label {
            text: sheet.model ? sheet.model.texts.intro : ""
            opacity: 0.7
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "fileButton"
            text: sheet.model ? sheet.model.fileButtonTitle : ""
            enabled: sheet.model !== null && !sheet.model.reading
            onClicked: sheet.model.chooseFile()
        }
        BusyIndicator {
            running: visible
            visible: sheet.model !== null && sheet.model.reading
        }
        Label {
            objectName: "errorText"
            visible: text.length > 0
            text: sheet.model ? sheet.model.error : ""
            color: "#d89a2b"
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        ColumnLayout {
            visible: sheet.model !== null && sheet.model.loaded
            spacing: 16
            Layout.fillWidth: true

            Label {
                objectName: "playlistName"
                text: sheet.model ? sheet.model.name : ""
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "summary"
                text: sheet.model ? sheet.model.summary : ""
                opacity: 0.7
                font.pixelSize: 11
            }
            ListView {
                objectName: "trackList"
                model: sheet.model ? sheet.model.rows : []
                clip: true
                spacing: 12
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 250)
                ScrollIndicator.vertical: ScrollIndicator { active: true }
                delegate: ColumnLayout {
                    required property var modelData
                    width: ListView.view.width
                    spacing: 3
                    Label {
                        text: modelData.line
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        visible: modelData.link !== undefined
                        Layout.fillWidth: true
                        TextEdit {
                            text: modelData.link !== undefined ? modelData.link : ""
                            readOnly: true
                            selectByMouse: true
                            font.family: "monospace"
                            font.pixelSize: 11
                            color: palette.text
                            opacity: 0.7
                            Layout.fillWidth: true
                            wrapMode: TextEdit.WrapAnywhere
                        }
                        Label {
                            text: modelData.addIn !== undefined ? modelData.addIn : ""
                            opacity: 0.7
                            font.pixelSize: 11
                        }
                    }
                }
            }
            Button {
                objectName: "importButton"
                text: sheet.model ? sheet.model.importTitle : ""
                highlighted: true
                enabled: sheet.model !== null && !sheet.model.imported
                onClicked: sheet.model.importPlaylist()
            }
            ColumnLayout {
                visible: sheet.model !== null && sheet.model.showsAddInSection
                spacing: 8
                Layout.fillWidth: true
                MenuSeparator { Layout.fillWidth: true }
                Label {
                    text: sheet.model ? sheet.model.texts.addInNotice : ""
                    opacity: 0.7
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "addInButton"
                    text: sheet.model ? sheet.model.texts.addInButton : ""
                    enabled: sheet.model !== null && !sheet.model.fetching
                    onClicked: sheet.model.importMissingWithAddIns()
                }
                Label {
                    visible: sheet.model !== null && sheet.model.fetching
                    text: sheet.model ? sheet.model.texts.queued : ""
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Label {
                visible: sheet.model !== null && sheet.model.showsMissingAddInWarning
                text: sheet.model ? sheet.model.texts.missingAddIn : ""
                opacity: 0.7
                font.pixelSize: 11
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
