import QtQuick
import QtQuick.Controls

// The frame every window shares: the interface locale, and the colour scheme its content
// asks for ("light", "dark", or "" for the desktop's own).
ApplicationWindow {
    id: window
    property string colorScheme: ""
    property string localeName: "de_DE"
    readonly property bool dark: colorScheme === "dark"

    locale: Qt.locale(localeName)
    color: palette.window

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
        disabled.text: "#6e6e6e"; disabled.windowText: "#6e6e6e"; disabled.buttonText: "#6e6e6e"
    }
    Palette {
        id: lightPalette
        window: "#f4f4f4"; windowText: "#1a1a1a"; base: "#ffffff"; alternateBase: "#f0f0f0"
        text: "#1a1a1a"; button: "#e8e8e8"; buttonText: "#1a1a1a"; highlight: "#2f6fed"
        highlightedText: "#ffffff"; placeholderText: "#8c8c8c"; mid: "#c4c4c4"; dark: "#9a9a9a"; light: "#ffffff"
        disabled.text: "#a8a8a8"; disabled.windowText: "#a8a8a8"; disabled.buttonText: "#a8a8a8"
    }
}
