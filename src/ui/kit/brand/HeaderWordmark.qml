import Marovelle.Kit
import QtQuick

// The wordmark at the top of the sidebar: the spectrum flows through it under the pointer.
Item {
    id: root
    implicitWidth: 138
    implicitHeight: 138 / glow.aspectRatio
    Accessible.name: "Marovelle"
    Accessible.role: Accessible.StaticText

    WordmarkGlowView {
        id: glow
        anchors.fill: parent
        lit: hover.hovered
        reduced: Motion.reduceMotion
        dark: Palette.dark
    }
    HoverHandler { id: hover }
}
