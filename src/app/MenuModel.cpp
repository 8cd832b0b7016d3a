#include "app/MenuModel.h"
#include "library/settings/StoredValue.h"

#include <QDesktopServices>
#include <QMetaMethod>
#include <QSettings>

#include "app/KeyboardShortcutsModel.h"
#include "app/UIState.h"
#include "text/TextLookup.h"
#include "library/playlists/TrackSignals.h"
#include "library/settings/AppSettings.h"

namespace marovelle {

namespace {

// The one rule beside each item's own condition: an item without an action is disabled.
// Items get no action while the flow, store entry, screen or window they reach is not
// built, so nothing in the bar can be chosen and then do nothing.
MenuCommand item(const QString& title, const QString& shortcut, bool enabled, std::function<void()> action) {
    MenuCommand c;
    c.title = title;
    c.shortcut = shortcut;
    c.enabled = enabled && bool(action);
    c.action = std::move(action);
    return c;
}

void call(const std::function<void()>& f) {
    if (f)
        f();
}

void flatten(const std::vector<MenuCommand>& items, bool reachable, std::vector<MenuCommand>& out) {
    for (const MenuCommand& c : items) {
        if (c.kind == MenuCommand::Kind::separator)
            continue;
        out.push_back(c);
        out.back().items.clear();
        out.back().enabled = c.enabled && reachable;
        // A disabled submenu takes its entries, and their shortcuts, with it.
        flatten(c.items, out.back().enabled, out);
    }
}

}  // namespace

MenuModel::MenuModel(UIState* ui, Player* player, Services services, QObject* parent)
    : QObject(parent), m_ui(ui), m_player(player), m_services(std::move(services)) {
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &MenuModel::changed);
    watch(ui);
    watch(player);
}

void MenuModel::watch(QObject* source) {
    if (!source)
        return;
    const QMetaMethod target = m_pending.metaObject()->method(m_pending.metaObject()->indexOfSlot("start()"));
    const QMetaObject* meta = source->metaObject();
    // Every published change of the source; QObject's own signals say nothing about the state.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal)
            connect(source, m, &m_pending, target);
    }
}

void MenuModel::attachLibrary(LibraryManager& manager) {
    QPointer<LibraryManager> store(&manager);
    m_services.libraryEmpty = [store] { return !store || store->jobs().empty(); };
    m_services.libraryCounts = [store] { return store ? store->counts() : LibraryManager::Counts{}; };
    watch(&manager);
}

void MenuModel::attachSettings(AppSettings& settings) {
    QPointer<AppSettings> s(&settings);
    m_services.ensureDestinationFolder = [s] {
        if (s)
            s->ensureDestinationFolder();
    };
    m_services.destination = [s] { return s ? s->destination() : QUrl(); };
}

std::vector<MenuGroup> MenuModel::menuCommands() const {
    return {backToBackMenu(), creditsCommands(), communityCommands(), helpCommands(), newItemCommands(),
            appMenuCommands(), libraryMenu(), goToMenu(), playbackMenu(), quitCommand()};
}

std::function<void()> MenuModel::opening(Screen screen, std::function<void()> action) const {
    if (!m_ui || !m_services.built || !m_services.built(screen))
        return {};
    return action;
}

std::function<void()> MenuModel::openingWindow(const QString& id) const {
    if (!m_services.openWindow || !m_services.windowBuilt || !m_services.windowBuilt(id))
        return {};
    return [open = m_services.openWindow, id] { open(id); };
}

MenuGroup MenuModel::backToBackMenu() const {
    MenuGroup g;
    g.title = QStringLiteral("B2B");  // a name, the same in every language
    g.items.push_back(item(localizedText(QStringLiteral("Zusammen auflegen …")), {}, true,
                           openingWindow(QStringLiteral("b2b"))));
    return g;
}

MenuGroup MenuModel::windowCommand(const QString& title, const QString& id) const {
    MenuGroup g;
    g.placement = MenuGroup::Placement::applicationMenu;
    g.items.push_back(item(title, {}, true, openingWindow(id)));
    return g;
}

MenuGroup MenuModel::creditsCommands() const {
    return windowCommand(localizedText(QStringLiteral("Credits und Lizenzen …")), QStringLiteral("credits"));
}

MenuGroup MenuModel::communityCommands() const {
    return windowCommand(localizedText(QStringLiteral("Musikwissen und Mix-Ideen …")), QStringLiteral("community"));
}

MenuGroup MenuModel::helpCommands() const {
    MenuGroup g;
    g.placement = MenuGroup::Placement::helpMenu;
    g.items.push_back(item(localizedText(QStringLiteral("Tastaturbefehle …")), {}, true,
                           openingWindow(QStringLiteral("keyboard-shortcuts"))));
    g.items.push_back(item(localizedText(QStringLiteral("Feature-Board öffnen …")), {}, true, m_services.openFeatureBoard));
    return g;
}

MenuGroup MenuModel::quitCommand() const {
    MenuGroup g;
    g.placement = MenuGroup::Placement::applicationMenu;
    g.items.push_back(item(localizedText(QStringLiteral("Marovelle beenden")), QStringLiteral("Ctrl+Q"), true,
                           m_services.quit));
    return g;
}

MenuGroup MenuModel::newItemCommands() const {
    const bool calm = m_ui && !m_ui->djMode() && !m_ui->partyMode();
    MenuGroup g;
    g.placement = MenuGroup::Placement::fileNew;
    g.items.push_back(item(localizedText(QStringLiteral("Neue Playlist …")), QStringLiteral("Ctrl+N"), true,
                           opening(Screen::playlistPrompt, [ui = m_ui] {
                               if (ui)
                                   ui->setPlaylistPrompt(PlaylistPrompt::creating({}));
                           })));
    g.items.push_back(item(localizedText(QStringLiteral("Neue Smart Playlist …")), {}, calm,
                           opening(Screen::smartPlaylistPrompt, [ui = m_ui] {
                               if (ui)
                                   ui->setSmartPlaylistPrompt(
                                       SmartPlaylistPrompt::creating(ui->searchText(), std::nullopt, true));
                           })));
    g.items.push_back(item(localizedText(QStringLiteral("Neuer Playlist-Ordner …")), {}, calm,
                           opening(Screen::folderPrompt, [ui = m_ui] {
                               if (ui)
                                   ui->setFolderPrompt(FolderPrompt::creating(std::nullopt));
                           })));
    return g;
}

MenuGroup MenuModel::appMenuCommands() const {
    const bool calm = m_ui && !m_ui->djMode() && !m_ui->partyMode();
    MenuGroup g;
    g.placement = MenuGroup::Placement::applicationMenu;
    auto raise = [this](Screen screen, void (UIState::*setter)(bool)) {
        return opening(screen, [ui = m_ui, setter] {
            if (ui)
                (ui.data()->*setter)(true);
        });
    };
    g.items.push_back(item(localizedText(QStringLiteral("Einstellungen …")), QStringLiteral("Ctrl+,"), true,
                           opening(Screen::settings, [ui = m_ui] {
                               if (ui)
                                   ui->openSettings(SettingsTab::general);
                           })));
    g.items.push_back(item(localizedText(QStringLiteral("Willkommen bei Marovelle …")), {}, true,
                           raise(Screen::welcome, &UIState::setShowWelcome)));
    g.items.push_back(item(localizedText(QStringLiteral("Einrichtungsassistent …")), {}, true,
                           raise(Screen::setup, &UIState::setShowSetup)));
    g.items.push_back(item(localizedText(QStringLiteral("Kurzer Rundgang …")), {}, calm, m_services.startLibraryTour));
    g.items.push_back(item(localizedText(QStringLiteral("Erste Schritte anzeigen")), {}, true, [this] { showFirstSteps(); }));
    g.items.push_back(item(localizedText(QStringLiteral("Was ist neu …")), {}, true,
                           raise(Screen::whatsNew, &UIState::setShowWhatsNew)));
    g.items.push_back(MenuCommand::separator());
    const bool signedIn = m_services.signedIn && m_services.signedIn();
    g.items.push_back(item(signedIn ? localizedText(QStringLiteral("Konto …")) : localizedText(QStringLiteral("Anmelden …")),
                           {}, true, raise(Screen::account, &UIState::setShowAccount)));
    MenuCommand pro = item(localizedText(QStringLiteral("Profi-Ansicht")), QStringLiteral("Ctrl+Shift+E"), true, [this] {
        if (m_ui)
            m_ui->setProMode(!m_ui->proMode());
    });
    pro.kind = MenuCommand::Kind::toggle;
    pro.checked = m_ui && m_ui->proMode();
    g.items.push_back(std::move(pro));
    return g;
}

MenuGroup MenuModel::libraryMenu() const {
    const bool calm = m_ui && !m_ui->djMode() && !m_ui->partyMode();
    const bool empty = !m_services.libraryEmpty || m_services.libraryEmpty();
    const LibraryManager::Counts counts = m_services.libraryCounts ? m_services.libraryCounts() : LibraryManager::Counts{};
    const bool importing = counts.active > 0 || counts.queued > 0;

    MenuGroup g;
    g.title = localizedText(QStringLiteral("Musikbibliothek"));
    g.items.push_back(item(localizedText(QStringLiteral("Musik hinzufügen …")), QStringLiteral("Ctrl+O"), true,
                           m_services.chooseMusicToImport));
    g.items.push_back(item(localizedText(QStringLiteral("Ordner hinzufügen …")), {}, true, m_services.chooseFolderToImport));
    auto rekordbox = opening(Screen::rekordbox, [ui = m_ui] {
        if (ui)
            ui->setShowRekordbox(true);
    });
    g.items.push_back(item(localizedText(QStringLiteral("Aus rekordbox übernehmen …")), {}, calm,
                           rekordbox ? std::move(rekordbox) : m_services.importFromRekordbox));
    // The import bar's entry, while the library page that holds the bar is not built.
    g.items.push_back(item(localizedText(QStringLiteral("Playlist importieren …")), {}, calm,
                           opening(Screen::playlistImport, [ui = m_ui] {
                               if (ui)
                                   ui->setPlaylistSheet(PlaylistSheet::importing(std::nullopt));
                           })));
    g.items.push_back(item(localizedText(QStringLiteral("Für rekordbox exportieren …")), {}, !empty,
                           m_services.exportForRekordbox));
    g.items.push_back(item(localizedText(QStringLiteral("Add-ins verwalten …")), {}, true,
                           opening(Screen::settings, [ui = m_ui] {
                               if (ui)
                                   ui->openSettings(SettingsTab::addIns);
                           })));
    g.items.push_back(MenuCommand::separator());
    g.items.push_back(item(localizedText(QStringLiteral("Fehlende Titel suchen …")), {}, calm && counts.missing > 0,
                           m_services.startMissingFileSearch));
    g.items.push_back(item(localizedText(QStringLiteral("Bibliothek wiederherstellen …")), {},
                           calm && m_ui && !m_ui->showSettings(), opening(Screen::backups, [ui = m_ui] {
                               if (ui)
                                   ui->setShowBackups(true);
                           })));
    g.items.push_back(MenuCommand::separator());
    g.items.push_back(item(localizedText(QStringLiteral("Fehlgeschlagene wiederholen")), QStringLiteral("Ctrl+R"),
                           counts.failed > 0, m_services.retryFailed));
    g.items.push_back(item(localizedText(QStringLiteral("Alle abbrechen")), QStringLiteral("Ctrl+."), importing,
                           m_services.cancelAll));
    g.items.push_back(item(localizedText(QStringLiteral("Fehler aus Liste entfernen")), QStringLiteral("Ctrl+K"),
                           counts.clearable >= 1, m_services.clearFailed));
    g.items.push_back(MenuCommand::separator());
    g.items.push_back(item(localizedText(QStringLiteral("Zielordner öffnen")), QStringLiteral("Ctrl+Shift+O"), true,
                           m_services.destination ? std::function<void()>([this] { openDestinationFolder(); })
                                                  : std::function<void()>()));
    return g;
}

MenuGroup MenuModel::goToMenu() const {
    const bool calm = m_ui && !m_ui->djMode() && !m_ui->partyMode();
    struct Page {
        QString title;
        LibraryFilter::Case page;
    };
    const Page pages[] = {
        {localizedText(QStringLiteral("Übersicht")), LibraryFilter::dashboard},
        {localizedText(QStringLiteral("Alle Titel")), LibraryFilter::all},
        {localizedText(QStringLiteral("In Arbeit")), LibraryFilter::active},
        {localizedText(QStringLiteral("Fertig")), LibraryFilter::done},
        {localizedText(QStringLiteral("Alle Playlists")), LibraryFilter::playlists},
        {QStringLiteral("Community"), LibraryFilter::communityNetwork},  // a name, not translated
    };
    MenuGroup g;
    g.title = localizedText(QStringLiteral("Gehe zu"));
    int digit = 1;
    for (const Page& p : pages) {
        const LibraryFilter::Case page = p.page;
        g.items.push_back(item(p.title, QStringLiteral("Ctrl+%1").arg(digit++), calm,
                               [this, page] { selectLibrary(LibraryFilter(page)); }));
    }
    return g;
}

MenuGroup MenuModel::playbackMenu() const {
    const std::optional<Player::Track> current = m_player ? m_player->current() : std::nullopt;
    const bool loaded = current.has_value();
    const bool playing = m_player && m_player->isPlaying();
    const bool shuffle = m_player && m_player->shuffle();
    const bool autoMix = m_player && m_player->autoMix();
    const Player::RepeatMode repeat = m_player ? m_player->repeatMode() : Player::RepeatMode::off;
    const bool canPlay = loaded || (m_services.hasPlayerTracks ? m_services.hasPlayerTracks()
                                                               : m_services.playerTracks && !m_services.playerTracks().empty());
    const bool party = m_ui && m_ui->partyMode();
    const bool dj = m_ui && m_ui->djMode();

    auto withPlayer = [this](void (Player::*op)()) {
        return [this, op] {
            if (m_player)
                (m_player->*op)();
        };
    };

    MenuGroup g;
    g.title = localizedText(QStringLiteral("Wiedergabe"));
    g.items.push_back(item(playing ? QStringLiteral("Pause") : localizedText(QStringLiteral("Wiedergabe")), QStringLiteral("Alt+Space"), canPlay,
                           [this] { playOrPause(); }));
    g.items.push_back(item(localizedText(QStringLiteral("Nächster Titel")), QStringLiteral("Ctrl+Alt+Right"), m_player && m_player->hasNext(),
                           withPlayer(&Player::next)));
    g.items.push_back(item(shuffle ? localizedText(QStringLiteral("Zufall ausschalten")) : localizedText(QStringLiteral("Zufall einschalten")), QStringLiteral("Ctrl+Alt+S"),
                           true, [this] {
                               if (m_player)
                                   m_player->setShuffle(!m_player->shuffle());
                           }));
    const QString word = repeat == Player::RepeatMode::off   ? localizedText(QStringLiteral("Aus"))
                         : repeat == Player::RepeatMode::all ? localizedText(QStringLiteral("Alle"))
                                                             : localizedText(QStringLiteral("Titel"));
    g.items.push_back(item(localizedText(QStringLiteral("Wiederholen: ")) + word, QStringLiteral("Ctrl+Alt+R"), true,
                           withPlayer(&Player::cycleRepeatMode)));
    g.items.push_back(MenuCommand::separator());
    g.items.push_back(item(localizedText(QStringLiteral("Vorheriger Titel")), QStringLiteral("Ctrl+Alt+Left"), loaded,
                           withPlayer(&Player::previous)));
    g.items.push_back(MenuCommand::separator());

    MenuCommand rating;
    rating.kind = MenuCommand::Kind::submenu;
    rating.title = localizedText(QStringLiteral("Laufenden Titel bewerten"));
    rating.enabled = loaded;
    for (int value = 6; value >= 1; --value) {
        rating.items.push_back(item(QString::number(value) + QStringLiteral(" · ") + TrackSignals::ratingLabel(value),
                                    QStringLiteral("Ctrl+Alt+%1").arg(value), true,
                                    m_services.setRating ? std::function<void()>([this, value] { rateCurrent(value); })
                                                         : std::function<void()>()));
    }
    rating.items.push_back(MenuCommand::separator());
    rating.items.push_back(item(localizedText(QStringLiteral("Bewertung zurücknehmen")), QStringLiteral("Ctrl+Alt+0"), true,
                                m_services.setRating ? std::function<void()>([this] { clearRating(); })
                                                     : std::function<void()>()));
    g.items.push_back(std::move(rating));
    g.items.push_back(MenuCommand::separator());

    g.items.push_back(item(party ? localizedText(QStringLiteral("Party-Modus beenden")) : localizedText(QStringLiteral("Party-Modus")), QStringLiteral("Ctrl+Shift+P"),
                           true, [this] { toggleParty(); }));
    g.items.push_back(item(dj ? localizedText(QStringLiteral("DJ-Modus beenden")) : localizedText(QStringLiteral("DJ-Modus")), QStringLiteral("Ctrl+Shift+D"), true,
                           [this] { toggleDJ(); }));
    g.items.push_back(item(autoMix ? localizedText(QStringLiteral("Auto-Mix ausschalten")) : localizedText(QStringLiteral("Auto-Mix einschalten")),
                           QStringLiteral("Ctrl+Alt+M"), true, [this] {
                               if (m_player)
                                   m_player->setAutoMix(!m_player->autoMix());
                           }));
    g.items.push_back(MenuCommand::separator());
    g.items.push_back(item(localizedText(QStringLiteral("Player schließen")), QStringLiteral("Ctrl+Alt+."), loaded, withPlayer(&Player::stop)));
    return g;
}

std::vector<MenuCommand> MenuModel::allCommands() const {
    std::vector<MenuCommand> out;
    for (const MenuGroup& g : menuCommands())
        flatten(g.items, true, out);
    return out;
}

bool MenuModel::triggerShortcut(const QString& shortcut) const {
    if (shortcut.isEmpty())
        return false;
    for (const MenuCommand& c : allCommands()) {
        if (c.kind != MenuCommand::Kind::submenu && c.shortcut == shortcut)
            return c.trigger();
    }
    return false;
}

namespace {

// `group` and `item` name the entry's place for `trigger`; inside a submenu `item` is the
// submenu's place and `sub` the entry's.
QVariantList describe(const std::vector<MenuCommand>& items, int group, int parent = -1) {
    QVariantList out;
    for (int i = 0; i < int(items.size()); ++i) {
        const MenuCommand& c = items[i];
        static const char* const kinds[] = {"item", "toggle", "separator", "submenu"};
        out << QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kinds[int(c.kind)])},
                           {QStringLiteral("title"), c.title},
                           {QStringLiteral("shortcut"), c.shortcut},
                           {QStringLiteral("keys"), KeyboardShortcutsModel::keysText(c.shortcut)},
                           {QStringLiteral("enabled"), c.enabled},
                           {QStringLiteral("checked"), c.checked},
                           {QStringLiteral("group"), group},
                           {QStringLiteral("item"), parent < 0 ? i : parent},
                           {QStringLiteral("sub"), parent < 0 ? -1 : i},
                           {QStringLiteral("items"), describe(c.items, group, i)}};
    }
    return out;
}

QVariantMap separatorEntry() {
    return QVariantMap{{QStringLiteral("kind"), QStringLiteral("separator")}};
}

}  // namespace

QVariantList MenuModel::menus() const {
    // The desktop has no menus of its own to place groups into: the application menu,
    // the File menu and the Help menu are built here, around the application's own menus.
    const std::vector<MenuGroup> groups = menuCommands();
    const auto gather = [&](MenuGroup::Placement placement) {
        QVariantList items;
        for (int i = 0; i < int(groups.size()); ++i) {
            if (groups[i].placement != placement)
                continue;
            if (!items.isEmpty())
                items << separatorEntry();
            items += describe(groups[i].items, i);
        }
        return items;
    };
    const auto menu = [](const QString& title, const QVariantList& items) {
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("items"), items}};
    };
    QVariantList out;
    out << menu(QStringLiteral("Marovelle"), gather(MenuGroup::Placement::applicationMenu));
    out << menu(localizedText(QStringLiteral("Datei")), gather(MenuGroup::Placement::fileNew));
    for (int i = 0; i < int(groups.size()); ++i) {
        if (groups[i].placement == MenuGroup::Placement::ownMenu)
            out << menu(groups[i].title, describe(groups[i].items, i));
    }
    out << menu(localizedText(QStringLiteral("Hilfe")), gather(MenuGroup::Placement::helpMenu));
    return out;
}

bool MenuModel::trigger(int group, int item, int sub) const {
    const std::vector<MenuGroup> groups = menuCommands();
    if (group < 0 || group >= int(groups.size()))
        return false;
    const std::vector<MenuCommand>& items = groups[group].items;
    if (item < 0 || item >= int(items.size()))
        return false;
    const MenuCommand& c = items[item];
    if (sub < 0)
        return c.trigger();
    if (!c.enabled || sub >= int(c.items.size()))
        return false;
    return c.items[sub].trigger();
}

void MenuModel::openDestinationFolder() const {
    // A folder that cannot be made is still asked for: the desktop then says what is wrong.
    call(m_services.ensureDestinationFolder);
    const QUrl url = m_services.destination ? m_services.destination() : QUrl();
    if (url.isEmpty())
        return;
    if (m_services.openUrl)
        m_services.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void MenuModel::selectLibrary(const LibraryFilter& filter) const {
    if (!m_ui || m_ui->library() == filter)
        return;
    call(m_services.pressFeedback);
    m_ui->setLibrary(filter);
}

void MenuModel::playOrPause() const {
    if (!m_player)
        return;
    if (!m_player->current()) {
        const std::vector<Player::Track> tracks =
            m_services.playerTracks ? m_services.playerTracks() : std::vector<Player::Track>{};
        if (tracks.empty())
            return;
        m_player->play(tracks.front(), tracks, Player::QueueSource{Player::QueueSource::library, {}},
                       localizedText(QStringLiteral("Alle Titel")));
        return;
    }
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->resume();
}

void MenuModel::rateCurrent(int value) const {
    if (!m_player || !m_player->current() || !m_services.setRating)
        return;
    m_services.setRating(m_player->current()->id, value >= 1 && value <= 6 ? std::optional<int>(value) : std::nullopt);
}

void MenuModel::clearRating() const {
    if (!m_player || !m_player->current() || !m_services.setRating)
        return;
    m_services.setRating(m_player->current()->id, std::nullopt);
}

void MenuModel::toggleParty() const {
    if (!m_ui)
        return;
    m_ui->setDjMode(false);
    m_ui->setPartyMode(!m_ui->partyMode());
}

void MenuModel::toggleDJ() const {
    if (!m_ui)
        return;
    if (!m_ui->djMode()) {
        m_ui->setPartyMode(false);
        m_ui->setDjMode(true);
        return;
    }
    const DJExitStakes::Sources sources = m_services.djExitSources ? m_services.djExitSources() : DJExitStakes::Sources{};
    m_ui->requestDJExit(DJExitStakes::collect(sources));
}

void MenuModel::showFirstSteps() const {
    QSettings defaults = stored::userDefaults();
    defaults.setValue(QStringLiteral("firstStepsClosed"), false);
    defaults.setValue(QStringLiteral("firstStepsCollapsed"), false);
}

}  // namespace marovelle
