import Marovelle.Kit
import QtQuick

// A hoverable, selectable card around any content; its owner keeps `hovered` and
// `selected` and animates their changes.
Item {
    id: card
    property bool highlighted: false
    property bool hovered: false
    property bool selected: false
    property real radius: 12
    default property alias content: holder.data

    CardLook {
        id: look
        highlighted: card.highlighted
        hovered: card.hovered
        selected: card.selected
        dark: Palette.dark
    }
    KitShape { anchors.fill: parent; radius: card.radius; color: look.base }
    KitShape { anchors.fill: parent; radius: card.radius; color: look.tint }
    Item { id: holder; anchors.fill: parent }
    KitShape {
        anchors.fill: parent
        radius: card.radius
        strokeColor: look.border
        strokeWidth: look.borderWidth
    }
}
