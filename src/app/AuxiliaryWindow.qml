import QtQuick
import QtQuick.Controls
import Marovelle.App

// The frame of every auxiliary window: its content in the locale and colour scheme the
// opener chose. The window never shrinks below what its content needs.
SchemedWindow {
    id: window
    property string sceneId
    property url view
    property QtObject contentModel: null
    readonly property Item content: loader.item

    objectName: sceneId
    minimumWidth: loader.item && loader.item.minimumSize ? loader.item.minimumSize.width : 320
    minimumHeight: loader.item && loader.item.minimumSize ? loader.item.minimumSize.height : 240

    Loader {
        id: loader
        objectName: "content"
        anchors.fill: parent
    }
    Component.onCompleted: loader.setSource(view, { model: contentModel })
}
