import QtQuick
import QtQuick.Controls
// Qualified: this window's `Palette` is the desktop palette, not the kit's.
import Marovelle.Kit as Kit

// The frame of every auxiliary window: its content, the interface locale and the
// colour scheme the opener chose. The window never shrinks below what its content needs.
ApplicationWindow {
    id: window
    property string sceneId
    property url view
    property QtObject contentModel: null
    property QtObject uiState: null
    // "light", "dark" or "" for the desktop's own scheme.
    property string colorScheme: ""
    property string localeName: "de_DE"
    readonly property Item content: loader.item

    objectName: sceneId
    locale: Qt.locale(localeName)
    minimumWidth: loader.item && loader.item.minimumSize ? loader.item.minimumSize.width : 320
    minimumHeight: loader.item && loader.item.minimumSize ? loader.item.minimumSize.height : 240

    readonly property bool dark: colorScheme === "dark"
    Binding {
        when: window.colorScheme !== ""
        target: window
        property: "palette"
        value: window.dark ? darkPalette : lightPalette
        restoreMode: Binding.RestoreBindingOrValue
    }
    Palette {
        id: darkPalette
        window: "#1e1e1e"; windowText: "#f2f2f2"; base: "#262626"; alternateBase: "#2c2c2c"
        text: "#f2f2f2"; button: "#333333"; buttonText: "#f2f2f2"; highlight: "#3d7eff"
        highlightedText: "#ffffff"; placeholderText: "#8c8c8c"; mid: "#4a4a4a"; dark: "#111111"; light: "#505050"
    }
    Palette {
        id: lightPalette
        window: "#f4f4f4"; windowText: "#1a1a1a"; base: "#ffffff"; alternateBase: "#f0f0f0"
        text: "#1a1a1a"; button: "#e8e8e8"; buttonText: "#1a1a1a"; highlight: "#2f6fed"
        highlightedText: "#ffffff"; placeholderText: "#8c8c8c"; mid: "#c4c4c4"; dark: "#9a9a9a"; light: "#ffffff"
    }
    color: palette.window

    Loader {
        id: loader
        objectName: "content"
        anchors.fill: parent
    }
    // A content that may refuse the close (a running back-to-back set) answers `shouldClose()`.
    Kit.WindowCloseGuard {
        shouldClose: () => !loader.item || typeof loader.item.shouldClose !== "function" || loader.item.shouldClose()
    }
    Component.onCompleted: loader.setSource(view, { model: contentModel })
}
