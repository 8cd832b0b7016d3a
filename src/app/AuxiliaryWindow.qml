import QtQuick
import QtQuick.Controls
import Marovelle.App
import Marovelle.Kit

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
    // A content that may refuse the close (a running back-to-back set) answers `shouldClose()`.
    WindowCloseGuard {
        shouldClose: () => !loader.item || typeof loader.item.shouldClose !== "function" || loader.item.shouldClose()
    }
    Component.onCompleted: loader.setSource(view, { model: contentModel })
}
