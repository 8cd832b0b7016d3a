import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The question before quitting while imports run. The first button is the default.
Window {
    id: question
    objectName: "quitQuestion"
    property string message
    property string informative
    property string quitText
    property string continueText
    property bool quitChosen: false
    signal answered(bool quit)

    function answer(quit) {
        quitChosen = quit
        answered(quit)
    }

    title: "Marovelle"
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    width: 420
    height: content.implicitHeight + 40
    minimumWidth: 360
    color: palette.window

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12
        Label {
            objectName: "message"
            text: question.message
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "informative"
            text: question.informative
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "continueButton"
                text: question.continueText
                onClicked: question.answer(false)
            }
            Button {
                id: quitButton
                objectName: "quitButton"
                text: question.quitText
                highlighted: true
                focus: true
                onClicked: question.answer(true)
            }
        }
    }

    Shortcut { sequences: ["Return", "Enter"]; onActivated: question.answer(true) }
    Shortcut { sequence: StandardKey.Cancel; onActivated: question.answer(false) }
}
