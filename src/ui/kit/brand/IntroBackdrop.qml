import Marovelle.Kit
import QtQuick

// The first-run screens' fixed dark background with a soft blue glow above the middle; the
// same in both colour schemes.
Item {
    Rectangle { anchors.fill: parent; color: Qt.rgba(0.045, 0.05, 0.065, 1) }
    KitShape {
        anchors.fill: parent
        radial: true
        radialCenter: Qt.point(0.5, 0.4)
        radialRadius: 500
        gradient: ({ stops: [Palette.alpha(Palette.accentSoft, 0.16), "transparent"] })
    }
}
