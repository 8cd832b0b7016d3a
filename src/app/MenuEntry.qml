import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One entry of a menu: its title, never cut, and its keys in a column of their own.
MenuItem {
    id: entry
    readonly property string keys: action && action.keys ? action.keys : ""
    readonly property color ink: entry.highlighted ? entry.palette.highlightedText : entry.palette.text

    contentItem: RowLayout {
        spacing: 28
        Label {
            objectName: "entryTitle"
            leftPadding: entry.checkable && entry.indicator ? entry.indicator.width + entry.spacing : 0
            text: entry.text
            font: entry.font
            color: entry.ink
            Layout.fillWidth: true
        }
        Label {
            objectName: "entryKeys"
            visible: entry.keys.length > 0
            rightPadding: entry.subMenu && entry.arrow ? entry.arrow.width + entry.spacing : 0
            text: entry.keys
            font: entry.font
            color: entry.ink
            opacity: 0.65
        }
        Item {
            visible: entry.subMenu !== null && entry.keys.length === 0
            implicitWidth: entry.arrow ? entry.arrow.width : 0
        }
    }
}
