// The application's wiring of its services to one another, the routing of opened links and
// the launch intro.
#include "app/MarovelleApp.h"

#include <QAccessible>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>
#include <QTextStream>
#include <QTimer>

#include "account/AccountManager.h"
#include "app/AppDelegate.h"
#include "app/DJKeyMonitor.h"
#include "app/InterfaceEvents.h"
#include "ui/library/LibraryFilter.h"
#include "app/InstanceChannel.h"
#include "app/IntroSound.h"
#include "app/LibraryTrackActions.h"
#include "app/LaunchSequence.h"
#include "app/MenuModel.h"
#include "app/MusicImport.h"
#include "app/PlayingSourceProvider.h"
#include "app/RekordboxExportPanel.h"
#include "app/RekordboxImportPanel.h"
#include "app/ViewEnvironment.h"
#include "app/TooltipController.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/deck/AnalysisCache.h"
#include "audio/deck/DJDeck.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/DJKeyboardPerformer.h"
#include "audio/engine/companions/DJKeymap.h"
#include "audio/engine/Feedback.h"
#include "audio/midi/ControllerActions.h"
#include "audio/midi/MIDIController.h"
#include "audio/player/Player.h"
#include "audio/player/SystemMediaControls.h"
#include "audio/resume/SessionResumeCenter.h"
#include "b2b/protocol/B2BInvitation.h"
#include "b2b/session/B2BSession.h"
#include "community/CommunityPresenceStore.h"
#include "community/CommunityStore.h"
#include "community/LiveActivityStore.h"
#include "community/PlaylistOpenRoute.h"
#include "community/PlaylistShareLedger.h"
#include "community/PlaylistShareStyleChoices.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "services/AppPulse.h"
#include "ui/library/LibraryBenchmark.h"
#include "ui/library/LibraryPageModel.h"
#include "services/AppUpdater.h"
#include "services/CatalogPulseStore.h"
#include "services/FeedbackContext.h"
#include "services/MixcloudStore.h"
#include "services/Stats.h"
#include "text/TextLookup.h"
#include "ui/kit/KitServices.h"
#include "ui/kit/Palette.h"

namespace marovelle {

void MarovelleApp::buildMenu() {
    MenuModel::Services services;
    LibraryManager* manager = m_manager.get();
    services.retryFailed = [manager] { manager->retryAllFailed(); };
    services.cancelAll = [manager] { manager->cancelAllImports(); };
    services.clearFailed = [manager] { manager->clearFailed(); };
    services.setRating = [manager](const QUuid& track, std::optional<int> rating) { manager->setRating(track, rating); };
    LibraryFeed* feed = m_feed.get();
    services.playerTracks = [feed] { return Player::Track::fromPlayable(feed->playable()); };
    services.hasPlayerTracks = [feed] { return !feed->playable().empty(); };
    MusicImport* music = m_musicImport.get();
    services.chooseMusicToImport = [music] { music->chooseFiles(); };
    services.chooseFolderToImport = [music] { music->chooseFolder(); };
    if (m_rekordboxExport->available())
        services.exportForRekordbox = [panel = m_rekordboxExport.get()] { panel->choose(); };
    services.importFromRekordbox = [panel = m_rekordboxImport.get()] { panel->choose(); };
    // Still to come, so their items stay disabled: the missing-file search needs its review
    // screen, the tour the help centre, and the feature board its page. Of the UI state's
    // sheets the main window presents only the playlist-file import yet.
    services.built = [](MenuModel::Screen screen) { return screen == MenuModel::Screen::playlistImport; };
    services.openWindow = [this](const QString& id) {
        if (m_windows)
            m_windows->open(id);
    };
    services.windowBuilt = [this](const QString& id) { return m_windows && m_windows->hasContent(id); };
    AccountManager* account = m_account.get();
    services.signedIn = [account] { return account->signedIn(); };
    services.pressFeedback = [] { Feedback::play(Feedback::Kind::press); };
    services.djExitSources = [this] { return djExitSources(); };
    AppDelegate* delegate = m_delegate;
    services.quit = [delegate] { delegate->requestQuit(); };
    m_menu = std::make_unique<MenuModel>(m_ui.get(), m_player.get(), std::move(services));
    m_menu->attachLibrary(*m_manager);
    m_menu->attachSettings(*m_settings);
    m_menu->follow(*m_account);
}

void MarovelleApp::buildPlaylistActions() {
    m_shareLedger = std::make_unique<PlaylistShareLedger>();
    m_shareStyles = std::make_unique<PlaylistShareStyleChoices>();
    PlaylistActions::Environment& env = m_playlistActions;
    UIState* ui = m_ui.get();
    env.showToast = [ui](const QString& icon, const QString& text, const std::optional<QString>& reveal,
                         std::function<void()> undo, int lifetime) {
        std::optional<QUrl> target;
        if (reveal)
            target = reveal->startsWith(u"file:") ? QUrl(*reveal) : QUrl::fromLocalFile(*reveal);
        ui->showToast(icon, text, target, std::move(undo), std::nullopt, {}, lifetime);
    };
    env.screenReaderRunning = [] { return QAccessible::isActive(); };
    env.shownPlaylist = [ui]() -> std::optional<QUuid> {
        if (ui->library().kind == LibraryFilter::userPlaylist)
            return ui->library().id;
        return std::nullopt;
    };
    env.showPlaylist = [ui](const std::optional<QUuid>& id) {
        ui->setLibrary(id ? LibraryFilter::ofUserPlaylist(*id) : LibraryFilter(LibraryFilter::playlists));
    };
    env.haptic = [](const QString& kind) {
        Feedback::play(kind == u"confirm" ? Feedback::Kind::confirm : Feedback::Kind::press);
    };
    Stats* stats = m_stats.get();
    env.recordExport = [stats](int points) { stats->recordExport(points); };
    // The community's shares, its alert and its backend calls come with its social store;
    // until then no playlist counts as shared and nothing asks.
    PlaylistShareLedger* ledger = m_shareLedger.get();
    PlaylistShareStyleChoices* styles = m_shareStyles.get();
    env.shareEnded = [ledger, styles](const QUuid& playlistID) {
        ledger->remove(playlistID);
        styles->remove(playlistID);
    };
}

void MarovelleApp::buildKeyboard() {
    m_djKeymapDefaults = std::make_unique<QSettings>();
    m_djKeymap = std::make_unique<DJKeymap>(*m_djKeymapDefaults);
    m_djKeyboard = std::make_unique<DJKeyboardPerformer>(*m_djEngine, *m_djSettings);
    // Of the surface's keys only leaving DJ mode has a place yet; the others wait for the console.
    m_djKeyboard->surface = [this](const DJKeyboardAction& action) {
        if (action.kind == DJKeyboardAction::Kind::exit)
            m_ui->requestDJExit(DJExitStakes::collect(djExitSources()));
    };
    m_djKeys = std::make_unique<DJKeyMonitor>(*m_ui, *m_djKeymap, *m_djKeyboard);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(m_djKeys.get());
}

DJExitStakes::Sources MarovelleApp::djExitSources() const {
    DJExitStakes::Sources sources;
    for (int i = 0; i < 2; ++i) {
        const DJDeck& deck = *m_djEngine->deck(i == 0 ? Side::a : Side::b);
        sources.decks[i].isPlaying = deck.isPlaying();
        if (deck.track())
            sources.decks[i].trackTitle = deck.track()->title;
    }
    sources.isRecording = m_djEngine->status()->isRecording();
    // No live room can be hosted yet, so none is at stake.
    if (const auto* session = qobject_cast<const B2BSession*>(m_djEngine->b2bSession.data())) {
        using BackToBack = DJExitStakes::Sources::BackToBack;
        BackToBack b2b;
        b2b.role = session->role() == B2BSession::Role::host    ? BackToBack::Role::host
                   : session->role() == B2BSession::Role::guest ? BackToBack::Role::guest
                                                                : BackToBack::Role::none;
        b2b.live = session->phase() == B2BSession::Phase::live;
        b2b.peerName = session->peerName();
        sources.backToBack = b2b;
    }
    return sources;
}

void MarovelleApp::wireStores() {
    m_windows->connectBackToBack();

    m_community->attach(m_feed.get(), m_djEngine.get());
    m_account->startSessionWatch();
    UIState* ui = m_ui.get();
    m_mediaControls->install(*m_player, {ui, [ui] { return !ui->djMode() && !ui->partyMode(); }, m_djEngine.get()});
    m_presence->start();
    wireController();
    m_updater->start(m_player.get(), m_djEngine.get(), m_manager.get(), m_ui.get());

    FeedbackContext& feedback = *m_feedbackContext;
    feedback.player = m_player.get();
    feedback.engine = m_djEngine.get();
    feedback.ui = m_ui.get();
    feedback.library = m_manager.get();
    feedback.account = m_account.get();
    if (!feedback.tools())
        feedback.collectToolVersions(*m_work);
}

void MarovelleApp::wireController() {
    m_controllerActions = std::make_unique<ControllerActions>(*m_djEngine, *m_djSettings, m_midi->deckLayerNotice());
    m_midi->attachEngine(m_djEngine.get());
    const auto follow = [this] {
        MIDIController& midi = *m_midi;
        if (m_ui->djMode()) {
            ControllerActions* actions = m_controllerActions.get();
            midi.handler = [actions](const ControlEvent& e) { actions->perform(e); };
            midi.softwareValue = [actions](DJControl c) { return actions->softwareValue(c); };
            midi.start();
            midi.resync();
        } else if (midi.handler) {
            midi.handler = nullptr;
            midi.softwareValue = nullptr;
            midi.feedback().lightsOff();
        }
    };
    connect(m_ui.get(), &UIState::djModeChanged, this, follow);
    follow();
}

void MarovelleApp::supplyDelegateServices() {
    AppDelegate::Services& s = m_delegate->services();
    s.interceptTermination = [updater = m_updater.get()] { return updater->interceptTermination(); };
    s.library = [manager = QPointer<LibraryManager>(m_manager.get())] { return manager.data(); };
    s.askWhileImporting = [engine = QPointer<QQmlEngine>(m_engine)](const AppDelegate::ImportQuestion& question) {
        // Without views nobody can be asked; the imports resume at the next start anyway.
        return engine ? AppDelegate::showImportQuestion(*engine, question) : true;
    };
    s.flushListening = [community = m_community.get()] { community->enqueuePlays(community->listening.finishAll()); };
    s.flushCatalogPulse = [catalog = m_catalogPulse.get()] { catalog->flushNow(); };
    s.saveStats = [stats = m_stats.get()] { stats->saveNow(); };
    AppPulse* pulse = m_pulse.get();
    s.pulseRunning = [pulse] { return pulse->isRunning(); };
    s.finalPulse = [pulse](std::function<void()> done) { pulse->finalPulse(std::move(done)); };
    s.restartPulse = [pulse] { pulse->start(); };
    LiveActivityStore* live = m_liveActivity.get();
    s.stopLiveActivityForQuit = [live](std::function<void()> done) { live->stopForQuit(std::move(done)); };
    s.resumeLiveActivity = [live] { live->resumeAfterCancelledQuit(); };
    s.saveResumeSession = [resume = m_resume.get()] { resume->finishAtQuit(); };
    s.detachMediaControls = [controls = m_mediaControls.get()] { controls->uninstall(); };
}

void MarovelleApp::supplyTagSaveServices(LibraryManager& manager) {
    LibraryManager::TagSaveServices& services = manager.tagSaveServices();
    // The cached analysis is only valid for the file's size and time, which a tag write
    // changes: the entry is read before the write and stored again for the rewritten file.
    services.keepAnalysis = [](const QUuid& track, const QString& file) -> std::function<void()> {
        auto entry = AnalysisCache::load(track, file);
        // An entry of the old band split is computed anew; stored again it would pass as current.
        if (!entry || entry->legacyBands)
            return {};
        return [entry = std::move(*entry), track, file] { AnalysisCache::store(entry, track, file); };
    };
    // Claims and stem folders belong to the stem service, which the program does not have yet;
    // the store's own claim keeps two saves of one file apart meanwhile.
}

void MarovelleApp::handleOpenURL(const QUrl& url) {
    if (B2BInvitation::parse(url.toString(QUrl::FullyEncoded))) {
        m_b2b->openInvitationLink(url);
        // Shown whatever the session decided: its notice explains a refusal.
        if (m_windows)
            m_windows->open(QStringLiteral("b2b"));
        return;
    }
    if (const auto code = MixcloudStore::authorizationCode(url)) {
        m_mixcloud->completeAuthorization(*code, MixcloudStore::authorizationState(url));
        return;
    }
    if (const auto route = PlaylistOpenRoute::parse(url)) {
        m_ui->openPlaylistRoute(*route);
        return;
    }
    if (url.isLocalFile())
        m_musicImport->take({url});
}

void MarovelleApp::openURLs(const QList<QUrl>& urls) {
    QList<QUrl> music;
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && !PlaylistOpenRoute::parse(url))
            music << url;
        else
            handleOpenURL(url);
    }
    if (!music.isEmpty())
        m_musicImport->take(music);
}

bool MarovelleApp::listenForLaunches(const QString& socketPath) {
    m_instanceChannel = std::make_unique<InstanceChannel>(*m_clock);
    if (!m_instanceChannel->listen(socketPath)) {
        m_instanceChannel.reset();
        return false;
    }
    connect(m_instanceChannel.get(), &InstanceChannel::activationRequested, this, [this] {
        if (m_mainWindow) {
            m_mainWindow->show();
            m_mainWindow->raise();
            m_mainWindow->requestActivate();
        }
    });
    connect(m_instanceChannel.get(), &InstanceChannel::linksReceived, this, &MarovelleApp::openURLs);
    return true;
}

QHash<QString, QPointer<QObject>> MarovelleApp::viewObjects() const {
    using Keys = ViewEnvironment;
    return {{QStringLiteral("stats"), m_stats.get()},
            {QString::fromLatin1(Keys::DJEngineKey), m_djEngine.get()},
            {QString::fromLatin1(Keys::AppSettingsKey), m_settings.get()},
            {QString::fromLatin1(Keys::LibraryManagerKey), m_manager.get()},
            {QStringLiteral("libraryFeed"), m_feed.get()},
            {QString::fromLatin1(Keys::PlayerKey), m_player.get()},
            {QString::fromLatin1(Keys::PlayingSourceKey), m_playingSource.get()},
            {QStringLiteral("playbackMarker"), m_player->marker()},
            {QString::fromLatin1(Keys::UIStateKey), m_ui.get()},
            {QStringLiteral("account"), m_account.get()}};
}

void MarovelleApp::installEnvironment() {
    // Every window gets the tooltips and the interface's announcements they follow; each
    // auxiliary window narrows the rest to its own objects (WindowOpener).
    QQmlContext* context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("interfaceEvents"), QVariant::fromValue(m_interfaceEvents.get()));
    context->setContextProperty(QStringLiteral("tooltipController"), QVariant::fromValue(m_tooltips.get()));
    const auto objects = viewObjects();
    for (auto it = objects.begin(); it != objects.end(); ++it)
        context->setContextProperty(it.key(), QVariant::fromValue(it.value().data()));
    context->setContextProperty(QStringLiteral("interfaceLocale"), AppLanguage::locale().name());
    // "system" asks for nothing: the desktop's own scheme applies.
    const auto scheme = [this] {
        const QString raw = m_settings->appearanceRaw();
        return raw == u"light" || raw == u"dark" ? raw : QString();
    };
    context->setContextProperty(QLatin1String(KitServices::contextName), QVariant::fromValue(m_kit.get()));
    // The kit's palette follows the appearance setting, else the desktop.
    const auto applyScheme = [this, context, scheme] {
        context->setContextProperty(QStringLiteral("preferredColorScheme"), scheme());
        if (Palette* palette = Palette::of(*m_engine))
            palette->setDark(Palette::schemeIsDark(scheme(), QGuiApplication::palette()));
    };
    applyScheme();
    connect(m_settings.get(), &AppSettings::appearanceChanged, this, applyScheme);
}

void MarovelleApp::startIntro() {
    QSettings defaults(QStringLiteral("Marovelle"), QStringLiteral("Marovelle"));
    const QString version = LaunchSequence::currentVersion();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_fullIntro = LaunchSequence::shouldPlayFullIntro(defaults, now, version);
    if (!m_fullIntro)
        return;
    // Without a device, or on one that must stay quiet, the intro simply runs silent.
    m_introSound = IntroSound::isEnabled() ? IntroSound::init(*m_hardware) : nullptr;
    if (m_introSound)
        m_introSound->start(0.08);
    LaunchSequence::recordFullIntro(defaults, now, version);
}

void MarovelleApp::buildLibraryPage() {
    LibraryPageModel::Actions actions;
    actions.addMusic = [this] { m_musicImport->chooseFiles(); };
    actions.openPlaylists = [this] {
        if (!(m_ui->library() == LibraryFilter(LibraryFilter::playlists)))
            m_ui->setLibrary(LibraryFilter::playlists);
    };
    actions.play = [this](const Job& track) {
        LibraryTrackActions trackActions;
        trackActions.manager = m_manager.get();
        trackActions.player = m_player.get();
        trackActions.ui = m_ui.get();
        trackActions.feed = m_feed.get();
        trackActions.play(track);
    };
    actions.toolbar = [this](const QString& id) {
        if (id == u"party") {
            m_ui->setPartyMode(true);
        } else if (id == u"dj") {
            m_ui->setDjMode(true);
        } else if (id == u"folder") {
            // A folder that cannot be made is still asked for; the file manager says the rest.
            m_settings->ensureDestinationFolder();
            QDesktopServices::openUrl(m_settings->destination());
        } else if (id == u"settings") {
            m_ui->openSettings(SettingsTab::general);
        }
    };
    actions.search = [this](const QString& text) { m_ui->setSearchText(text); };
    actions.sort = [this](TrackSort::Value key, bool ascending) {
        m_ui->setSort(key);
        m_ui->setSortAscending(ascending);
    };
    m_libraryPage = std::make_unique<LibraryPageModel>(
        LibraryPageModel::Services{*m_manager, *m_clock, m_feed.get(), m_player.get(), m_work.get(), {}}, std::move(actions));
    // The page follows the UI state's filter, search and sort, wherever they change.
    const auto follow = [this] {
        m_libraryPage->setState({m_ui->library(), m_ui->searchText(), m_ui->sort(), m_ui->sortAscending()});
    };
    follow();
    for (const auto signal : {&UIState::libraryChanged, &UIState::searchTextChanged, &UIState::sortChanged,
                              &UIState::sortAscendingChanged})
        connect(m_ui.get(), signal, m_libraryPage.get(), follow);
}

void MarovelleApp::runLaunchMode() {
    const LaunchMode::Value mode = m_launchMode;
    if (!LaunchMode::sizesWindow(mode))
        return;
    QTimer::singleShot(0, m_mainWindow, [this] {
        if (const auto size = LaunchMode::windowSize(qEnvironmentVariable(LaunchMode::windowSizeVariable)))
            m_mainWindow->resize(*size);
    });
    if (mode == LaunchMode::djBenchmark)
        m_ui->setDjMode(true);
    const auto applyState = [this](const LibraryPageModel::State& state) {
        m_ui->setLibrary(state.library);
        m_ui->setSearchText(state.search);
        m_ui->setSort(state.sort);
        m_ui->setSortAscending(state.ascending);
    };
    m_clock->after(LaunchMode::startDelayMs(mode).value_or(0), [this, mode, applyState] {
        switch (mode) {
        case LaunchMode::libraryShowcase:
            // The showcase: every track, the best rated first, the first one selected.
            applyState({LibraryFilter::all, {}, TrackSort::rating, false});
            m_libraryPage->refresh();
            m_libraryPage->list()->selectRow(0);
            break;
        case LaunchMode::libraryBenchmark:
            m_libraryBenchmark = std::make_unique<LibraryBenchmark>(*m_clock, *m_libraryPage, applyState, [](const QString& line) {
                QTextStream(stdout) << line << '\n' << Qt::flush;
            });
            m_libraryBenchmark->start();
            break;
        default:
            // The DJ stress test has no script yet: DJ mode is shown and stays.
            break;
        }
    });
}

}  // namespace marovelle
