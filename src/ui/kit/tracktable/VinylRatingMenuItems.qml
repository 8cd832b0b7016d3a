import Marovelle.Kit
import QtQuick
import QtQuick.Controls

// The rating entries of a context or quick-action menu: one item per rating and, for a rated
// track, a divider and the item that takes the rating back. `rated` gets the choice, 0 for
// none.
Instantiator {
    id: items
    property Menu menu: null
    property int value: 0
    signal rated(int rating)

    model: VinylRatingControl.menuEntries(value)
    delegate: MenuItem {
        required property var modelData
        text: modelData.title || ""
        enabled: modelData.kind !== "separator"
        height: modelData.kind === "separator" ? 9 : implicitHeight
        onTriggered: items.rated(modelData.rating)
    }
    onObjectAdded: (index, object) => { if (menu) menu.insertItem(index, object) }
    onObjectRemoved: (index, object) => { if (menu) menu.removeItem(object) }
}
