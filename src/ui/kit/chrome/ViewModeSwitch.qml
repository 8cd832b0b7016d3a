import Marovelle.Kit
import QtQuick

// The switch between the simple and the full interface, in the look of where it stands: the
// settings window, the DJ console (compact capitals) or the party screen (a pill).
Item {
    id: root
    property int look: ViewModeSwitchModel.Settings
    property QtObject ui: null

    readonly property bool deck: look === ViewModeSwitchModel.Deck
    readonly property bool stage: look === ViewModeSwitchModel.Stage
    readonly property real inset: deck ? 1.5 : stage ? 2 : 2

    implicitWidth: segments.implicitWidth + 2 * inset
    implicitHeight: segments.implicitHeight + 2 * inset
    Accessible.role: Accessible.PageTabList
    Accessible.name: model.title
    TooltipModifier.text: model.helpLabel
    TooltipModifier.shortcut: model.helpShortcut

    ViewModeSwitchModel { id: model; ui: root.ui }

    // The well.
    KitShape {
        anchors.fill: parent
        radius: root.deck ? 4.5 : root.stage ? -1 : 7
        color: root.deck ? Qt.rgba(0.008, 0.009, 0.012, 1) : Palette.alpha(Palette.primary, root.stage ? 0.08 : 0.06)
        strokeColor: root.deck ? Qt.rgba(1, 1, 1, 0.14) : "transparent"
        strokeWidth: root.deck ? 1 : 0
    }
    Row {
        id: segments
        anchors.centerIn: parent
        spacing: root.deck ? 0 : 2
        Repeater {
            model: [false, true]
            delegate: Item {
                id: segment
                required property bool modelData
                readonly property bool selected: modelData === model.pro
                readonly property string text: modelData ? model.proText : model.simpleText
                implicitWidth: label.implicitWidth + 2 * (root.deck ? 10 : 11)
                implicitHeight: root.deck ? 22 : root.stage ? 26 : 24
                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.selected: selected

                KitShape {
                    anchors.fill: parent
                    radius: root.deck ? 3 : root.stage ? -1 : 6
                    color: !segment.selected ? "transparent"
                           : root.deck ? Qt.rgba(0.13, 0.135, 0.15, 1)
                           : root.stage ? "transparent" : Palette.raised
                    gradient: segment.selected && root.stage ? Palette.accentGradient : ({})
                }
                Text {
                    id: label
                    anchors.centerIn: parent
                    text: root.deck ? segment.text.toUpperCase() : segment.text
                    font.pointSize: (root.deck ? 9.5 : root.stage ? 11 : 12) * 0.75
                    font.weight: root.deck ? Font.Bold : Font.DemiBold
                    font.letterSpacing: root.deck ? 0.8 : 0
                    color: root.deck ? (segment.selected ? Qt.rgba(0.94, 0.95, 0.97, 1) : Qt.rgba(0.52, 0.55, 0.60, 1))
                           : root.stage ? (segment.selected ? "white" : Palette.secondary)
                           : (segment.selected ? Palette.primary : Palette.secondary)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: model.choose(segment.modelData)
                }
            }
        }
    }
}
