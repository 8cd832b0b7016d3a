import Marovelle.Kit
import QtQuick
import QtQuick.Controls

// The context menu of a track list row, built anew from the list's entries each time it
// opens; a choice goes back to the list.
Menu {
    id: menu
    property TrackListView list: null
    property var built: []

    Component { id: itemComponent; MenuItem { property string choice; property var payload: [] } }
    Component { id: separatorComponent; MenuSeparator {} }
    Component { id: submenuComponent; Menu {} }

    function fill(target, entries) {
        for (const entry of entries) {
            if (entry.kind === "separator") {
                target.addItem(separatorComponent.createObject(target))
            } else if (entry.kind === "submenu") {
                const inner = submenuComponent.createObject(target, { title: entry.title })
                fill(inner, entry.items)
                target.addMenu(inner)
            } else {
                const item = itemComponent.createObject(target, {
                    text: entry.title, checkable: entry.checked, checked: entry.checked,
                    choice: entry.action, payload: entry.payload })
                item.triggered.connect(() => menu.list.menuChoose(item.choice, item.payload))
                target.addItem(item)
            }
        }
    }

    function openFor(row) {
        while (count > 0)
            takeItem(0).destroy()
        while (menu.menuAt(0))
            takeMenu(0).destroy()
        if (!list)
            return
        const entries = list.menuItems(row)
        if (entries.length === 0)
            return
        fill(menu, entries)
        popup()
    }
}
