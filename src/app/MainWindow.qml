import Marovelle.Kit
import Marovelle.Library
import Marovelle.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Marovelle.App

// The main window: the library page, and over it the live stage while DJ or party mode is
// shown. At launch the intro covers it and nothing beneath takes input.
SchemedWindow {
    id: window
    objectName: "mainWindow"
    // From the application: the appearance setting's scheme, followed while the window lives.
    colorScheme: preferredColorScheme
    localeName: interfaceLocale
    title: "Marovelle"
    width: 1120
    height: 760
    minimumWidth: 880
    minimumHeight: 600
    visible: true

    // Whether the launch plays the full intro (the application decides before the window opens).
    property bool fullIntro: false
    // A launch mode or the intro setting opens the window without the intro.
    property bool skipIntro: false
    readonly property int launchPhase: skipIntro ? IntroOverlayModel.Ready : intro.phase

    // The window's first arrival on screen, and its menu bar veiled while the intro plays.
    WindowConfigurator {
        veilChrome: window.launchPhase === IntroOverlayModel.Splash
        chrome: bar
    }

    IntroOverlay {
        id: intro
        objectName: "introOverlay"
        parent: Overlay.overlay
        anchors.fill: parent
        z: 10
        visible: !window.skipIntro && phase !== IntroOverlayModel.Ready
        enabled: visible
        full: window.fullIntro
        stage: Component { SplashStage {} }
    }

    // The menu bar's commands (MenuModel); the bar is built anew whenever they change.
    property QtObject menuModel: null
    // Adding one's own music (MusicImport): it asks for the panels and takes their choice.
    property MusicImport musicImport: null
    // Exporting for rekordbox (RekordboxExportPanel): it asks for the save panel.
    property RekordboxExportPanel rekordboxExport: null
    // Taking a rekordbox collection over (RekordboxImportPanel): it asks for the open panel.
    property RekordboxImportPanel rekordboxImport: null
    // The UI state's toast (ToastViewModel).
    property ToastViewModel toasts: null
    // The playlist sheets the UI state asks for (PlaylistSheetHost).
    property PlaylistSheetHost playlistSheets: null
    // Where dropped files and links go (MainWindowDrop).
    property MainWindowDrop drops: null

    // The library page's model (LibraryPageModel) and the window's mode (MainWindowModel).
    property LibraryPageModel libraryPage: null
    property MainWindowModel windowModel: null
    // The sheets the UI state asks for (MainWindowSheets); those without a view yet show
    // their frame.
    property MainWindowSheets sheets: null
    Binding {
        target: window.sheets
        property: "launchReady"
        value: window.launchPhase === IntroOverlayModel.Ready
        when: window.sheets !== null
    }
    function syncSheet() {
        if (window.sheets && window.sheets.current >= 0)
            sheetFrame.open()
        else
            sheetFrame.close()
    }
    Connections {
        target: window.sheets
        function onChanged() { Qt.callLater(window.syncSheet) }
    }
    Popup {
        id: sheetFrame
        objectName: "sheetFrame"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 520
        height: 300
        modal: true
        closePolicy: Popup.CloseOnEscape
        // Escape dismisses the sheet as its own button does.
        onClosed: if (window.sheets && window.sheets.current >= 0) window.sheets.closeCurrent()
        background: Rectangle { radius: 14; color: Palette.surface; border.color: Qt.rgba(1, 1, 1, 0.08) }
        Column {
            anchors.centerIn: parent
            spacing: 14
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: window.sheets ? window.sheets.title : ""
                font.pixelSize: 20
                font.weight: Font.Bold
                color: Palette.primary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: window.windowModel ? window.windowModel.comingSoon : ""
                font.pixelSize: 13
                color: Palette.secondary
            }
            SoftButton {
                objectName: "closeSheet"
                anchors.horizontalCenter: parent.horizontalCenter
                text: window.sheets ? window.sheets.closeTitle : ""
                onClicked: window.sheets.closeCurrent()
            }
        }
    }

    Item {
        id: content
        objectName: "windowContent"
        anchors.fill: parent
        enabled: window.launchPhase === IntroOverlayModel.Ready

        LibraryPage {
            anchors.fill: parent
            model: window.libraryPage
            showsToolbar: !(window.windowModel && window.windowModel.liveShown)
            enabled: showsToolbar
        }

        // The live stage of DJ and party mode; their screens come later, so it shows its
        // empty frame and the way back.
        Rectangle {
            objectName: "liveStage"
            anchors.fill: parent
            z: 1
            visible: window.windowModel !== null && window.windowModel.liveShown
            color: Palette.windowBackground
            Column {
                anchors.centerIn: parent
                spacing: 12
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: window.windowModel ? window.windowModel.stageTitle : ""
                    font.pixelSize: 26
                    font.weight: Font.Bold
                    color: Palette.primary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: window.windowModel ? window.windowModel.stageMessage : ""
                    font.pixelSize: 13
                    color: Palette.secondary
                }
                SoftButton {
                    objectName: "backToLibrary"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: window.windowModel ? window.windowModel.backTitle : ""
                    onClicked: window.windowModel.backToLibrary()
                }
            }
        }
    }

    DropArea {
        objectName: "dropArea"
        anchors.fill: parent
        onEntered: (drag) => { drag.accepted = window.drops !== null && (drag.hasUrls || drag.hasText) }
        onDropped: (drop) => {
            if (drop.hasUrls)
                window.drops.openDroppedURLs(drop.urls)
            else if (drop.hasText)
                window.drops.openDroppedText(drop.text)
            drop.acceptProposedAction()
        }
    }

    PlaylistExchangeView {
        id: exchangeImport
        model: window.playlistSheets ? window.playlistSheets.exchangeImport : null
    }

    ToastView {
        objectName: "toastView"
        model: window.toasts
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }

    menuBar: MenuBar {
        id: bar
        objectName: "menuBar"
        visible: window.menuModel !== null
    }

    // An opening menu (also a submenu) takes any tooltip away. A menu is as wide as its
    // widest entry.
    Component {
        id: menuComponent
        Menu {
            id: menu
            delegate: MenuEntry {}
            width: {
                let widest = 0
                for (let i = 0; i < count; ++i) {
                    const entry = itemAt(i)
                    if (entry)
                        widest = Math.max(widest, entry.implicitWidth)
                }
                return Math.max(implicitWidth, widest + leftPadding + rightPadding)
            }
            onAboutToShow: interfaceEvents.postMenuOpening()
            onClosed: Qt.callLater(window.rebuildIfPending)
        }
    }
    Component {
        id: itemComponent
        Action {
            property int group: -1
            property int item: -1
            property int sub: -1
            property string keys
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

    function fill(menu, entries) {
        for (const e of entries) {
            const at = { group: e.group, item: e.item, sub: e.sub }
            if (e.kind === "separator") {
                menu.addItem(separatorComponent.createObject(window.contentItem))
            } else if (e.kind === "submenu") {
                const inner = menuComponent.createObject(menu, { title: e.title, enabled: e.enabled })
                fill(inner, e.items)
                menu.addMenu(inner)
            } else {
                menu.addAction(itemComponent.createObject(menu, Object.assign({
                    text: e.title, keys: e.keys, enabled: e.enabled, checkable: e.kind === "toggle",
                    checked: e.checked }, at)))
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
            fill(menu, m.items)
            bar.addMenu(menu)
        }
    }

    // A menu being read is not pulled away: a change while one is open waits until it closes.
    property bool rebuildPending: false
    function anyMenuOpen() {
        for (let i = 0; i < bar.count; ++i) {
            const menu = bar.menuAt(i)
            if (menu && menu.visible)
                return true
        }
        return false
    }
    function rebuildIfPending() {
        if (!rebuildPending || anyMenuOpen())
            return
        rebuildPending = false
        rebuildMenus()
    }

    onMenuModelChanged: rebuildMenus()
    Connections {
        target: window.menuModel
        function onChanged() {
            window.rebuildPending = true
            window.rebuildIfPending()
        }
    }

    FileDialog {
        id: musicFiles
        objectName: "musicFiles"
        fileMode: FileDialog.OpenFiles
        title: window.musicImport ? window.musicImport.message : ""
        acceptLabel: window.musicImport ? window.musicImport.acceptLabel : ""
        nameFilters: window.musicImport ? window.musicImport.nameFilters : []
        onAccepted: window.musicImport.take(selectedFiles)
    }
    FolderDialog {
        id: musicFolder
        objectName: "musicFolder"
        title: window.musicImport ? window.musicImport.message : ""
        acceptLabel: window.musicImport ? window.musicImport.acceptLabel : ""
        onAccepted: window.musicImport.take([selectedFolder])
    }
    FileDialog {
        id: rekordboxFile
        objectName: "rekordboxFile"
        fileMode: FileDialog.SaveFile
        nameFilters: window.rekordboxExport ? window.rekordboxExport.nameFilters : []
        onAccepted: window.rekordboxExport.save(selectedFile)
    }
    Connections {
        target: window.rekordboxExport
        function onRequested() {
            rekordboxFile.selectedFile = window.rekordboxExport.proposedFile
            rekordboxFile.open()
        }
    }
    FileDialog {
        id: rekordboxCollection
        objectName: "rekordboxCollection"
        fileMode: FileDialog.OpenFile
        title: window.rekordboxImport ? window.rekordboxImport.message : ""
        acceptLabel: window.rekordboxImport ? window.rekordboxImport.acceptLabel : ""
        nameFilters: window.rekordboxImport ? window.rekordboxImport.nameFilters : []
        onAccepted: window.rekordboxImport.open(selectedFile)
    }
    Connections {
        target: window.rekordboxImport
        function onRequested() { rekordboxCollection.open() }
    }
    FileDialog {
        id: exchangeFile
        objectName: "exchangeFile"
        fileMode: FileDialog.OpenFile
        nameFilters: exchangeImport.model ? exchangeImport.model.nameFilters : []
        onAccepted: if (exchangeImport.model) exchangeImport.model.load(selectedFile)
    }
    Connections {
        target: exchangeImport.model
        function onFileRequested() { exchangeFile.open() }
    }
    Connections {
        target: window.musicImport
        function onFilesRequested() { musicFiles.open() }
        function onFolderRequested() { musicFolder.open() }
    }
    onMusicImportChanged: {
        if (musicImport) {
            musicFiles.currentFolder = musicImport.startFolder
            musicFolder.currentFolder = musicImport.startFolder
        }
    }
}
