import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marovelle.App

// The interface-language row of the settings; `compact` gives the one-line form.
ColumnLayout {
    id: root
    property bool compact: false
    property alias model: pickerModel
    spacing: 8

    LanguagePickerModel { id: pickerModel }

    component LanguageBox: ComboBox {
        objectName: "languageBox"
        model: pickerModel.options
        textRole: "title"
        valueRole: "value"
        currentIndex: pickerModel.currentIndex
        onActivated: pickerModel.select(currentValue)
    }

    Label {
        visible: !root.compact
        text: pickerModel.label
    }
    LanguageBox {
        visible: !root.compact
        Accessible.name: pickerModel.label
    }

    RowLayout {
        visible: root.compact
        spacing: 6
        Image {
            source: "qrc:/images/globe.svg"
            sourceSize.width: 14
            sourceSize.height: 14
            Layout.alignment: Qt.AlignVCenter
            Accessible.ignored: true
        }
        LanguageBox {
            id: compactBox
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: pickerModel.label
            ToolTip.visible: hovered
            ToolTip.text: pickerModel.note
        }
    }

    Label {
        objectName: "languageNote"
        visible: !root.compact || pickerModel.changed
        text: pickerModel.note
        font.pixelSize: 11
        opacity: 0.6
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
}
