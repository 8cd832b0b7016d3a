import Marovelle.Kit
import Marovelle.Settings
import QtQuick
import QtQuick.Controls
import Marovelle.App

// The main window. Its contents (library, DJ, party and live modes) come with the main
// window shell; until then it shows an empty frame. At launch the intro covers it.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Marovelle"
    width: 1120
    height: 760
    minimumWidth: 640
    minimumHeight: 480
    visible: true

    // Whether the launch plays the full intro (the application decides before the window opens).
    property bool fullIntro: false
    readonly property int launchPhase: intro.phase

    // The window's first arrival on screen, and its menu bar veiled while the intro plays.
    WindowConfigurator {
        veilChrome: intro.phase === IntroOverlayModel.Splash
        chrome: bar
    }

    IntroOverlay {
        id: intro
        objectName: "introOverlay"
        parent: Overlay.overlay
        anchors.fill: parent
        z: 10
        visible: phase !== IntroOverlayModel.Ready
        enabled: visible
        full: window.fullIntro
        stage: Component { SplashStage {} }
    }

    // The menu bar's commands (MenuModel); the bar is built anew whenever they change.
    property QtObject menuModel: null

    menuBar: MenuBar {
        id: bar
        objectName: "menuBar"
        visible: window.menuModel !== null
    }

    // An opening menu (also a submenu) takes any tooltip away.
    Component { id: menuComponent; Menu { onAboutToShow: interfaceEvents.postMenuOpening() } }
    Component {
        id: itemComponent
        Action {
            property int group: -1
            property int item: -1
            property int sub: -1
            onTriggered: window.menuModel.trigger(group, item, sub)
        }
    }
    Component {
        id: shortcutComponent
        Shortcut {
            property int group: -1
            property int item: -1
            property int sub: -1
            context: Qt.ApplicationShortcut
            onActivated: window.menuModel.trigger(group, item, sub)
        }
    }
    Component { id: separatorComponent; MenuSeparator {} }

    property var shortcuts: []

    function fill(menu, entries, group, item) {
        for (let i = 0; i < entries.length; ++i) {
            const e = entries[i]
            const at = item < 0 ? { group: group, item: i, sub: -1 } : { group: group, item: item, sub: i }
            if (e.kind === "separator") {
                menu.addItem(separatorComponent.createObject(window.contentItem))
            } else if (e.kind === "submenu") {
                const inner = menuComponent.createObject(menu, { title: e.title, enabled: e.enabled })
                fill(inner, e.items, group, i)
                menu.addMenu(inner)
            } else {
                const text = e.shortcut.length > 0 ? e.title + "\t" + e.shortcut : e.title
                menu.addAction(itemComponent.createObject(menu, Object.assign({
                    text: text, enabled: e.enabled, checkable: e.kind === "toggle", checked: e.checked }, at)))
                if (e.shortcut.length > 0 && e.enabled)
                    shortcuts.push(shortcutComponent.createObject(window.contentItem, Object.assign({ sequence: e.shortcut }, at)))
            }
        }
    }

    function rebuildMenus() {
        // Destruction is deferred: switch the old ones off at once so no key is bound twice.
        for (const s of shortcuts) {
            s.enabled = false
            s.destroy()
        }
        shortcuts = []
        while (bar.count > 0)
            bar.takeMenu(0).destroy()
        if (!menuModel)
            return
        for (const m of menuModel.menus) {
            const menu = menuComponent.createObject(bar, { title: m.title })
            fill(menu, m.items, m.group, -1)
            bar.addMenu(menu)
        }
    }

    onMenuModelChanged: rebuildMenus()
    Connections {
        target: window.menuModel
        function onChanged() { window.rebuildMenus() }
    }
}
