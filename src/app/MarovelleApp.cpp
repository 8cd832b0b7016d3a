#include "app/MarovelleApp.h"

#include <QAccessible>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>
#include <mutex>

#include "account/AccountManager.h"
#include "app/AppDelegate.h"
#include "app/CursorThrottle.h"
#include "app/DJKeyMonitor.h"
#include "app/DJModeSwitch.h"
#include "app/InstanceChannel.h"
#include "app/InterfaceEvents.h"
#include "app/IntroSound.h"
#include "app/LaunchSequence.h"
#include "app/MainWindowDrop.h"
#include "app/MainWindowModel.h"
#include "app/MainWindowSheets.h"
#include "app/MenuModel.h"
#include "app/LibraryTrackActions.h"
#include "app/MusicImport.h"
#include "app/PlaylistSheetHost.h"
#include "app/RekordboxExportPanel.h"
#include "app/PlayingSourceProvider.h"
#include "community/PlaylistShareLedger.h"
#include "community/PlaylistShareStyleChoices.h"
#include "app/RekordboxImportPanel.h"
#include "app/SingleInstance.h"
#include "app/ToastViewModel.h"
#include "app/TooltipController.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/deck/AnalysisUpgrades.h"
#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckAnalysis.h"
#include "audio/engine/AutoDJ.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/DJKeyboardPerformer.h"
#include "audio/engine/companions/DJKeymap.h"
#include "audio/engine/FavoriteTransitionStore.h"
#include "audio/engine/Feedback.h"
#include "audio/engine/companions/MusicalKey.h"
#include "audio/midi/ControllerAudioAdvisor.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/midi/ControllerActions.h"
#include "audio/midi/ControllerUsage.h"
#include "audio/midi/CrowdControllerSignal.h"
#include "audio/midi/MIDIController.h"
#include "audio/midi/MIDIMonitorRun.h"
#include "account/BackendClient.h"
#include "audio/output/AudioDeviceWatcher.h"
#include "audio/player/Player.h"
#include "audio/player/SystemMediaControls.h"
#include "audio/resume/SessionResumeCenter.h"
#include "audio/sets/RecordedSetStore.h"
#include "audio/sets/SetLogStore.h"
#include "audio/sets/SetMarkerStore.h"
#include "audio/core/TrackAudio.h"
#include "audio/stems/Corvalind.h"
#include "audio/stems/StemService.h"
#include "platform/process/ToolDiscovery.h"
#include "platform/work/MachineMemory.h"
#include "b2b/session/B2BSession.h"
#include "community/CommunityPresenceStore.h"
#include "community/CommunityStore.h"
#include "community/LiveActivityStore.h"
#include "community/SpotifyPreviewSession.h"
#include "library/addins/AddInManager.h"
#include "library/formats/StarterPackStore.h"
#include "library/import/ImportPipeline.h"
#include "library/maintenance/LibraryBackups.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "platform/audio/InterfaceSound.h"
#include "platform/audio/PortAudioHardware.h"
#include "platform/media/MediaSession.h"
#include "platform/notify/DesktopNotifier.h"
#include "platform/process/TerminationSignals.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"
#include "services/AppPulse.h"
#include "services/AppUpdater.h"
#include "services/CatalogPulseStore.h"
#include "services/FeedbackContext.h"
#include "services/MixcloudStore.h"
#include "services/PerformanceGovernor.h"
#include "services/Stats.h"
#include "text/TextLookup.h"
#include "ui/dj/ArtworkBlur.h"
#include "ui/kit/ArtworkCache.h"
#include "ui/kit/KitServices.h"
#include "ui/library/LibraryBenchmark.h"
#include "ui/library/LibraryModule.h"
#include "ui/library/LibraryPageModel.h"
#include "ui/settings/SettingsModule.h"

#include <QSysInfo>
#include <QTextStream>

extern void qml_register_types_Marovelle_App();

namespace marovelle {

namespace {
// The running kernel's major version, for the controller statistics.
int kernelMajor() { return QSysInfo::kernelVersion().section(u'.', 0, 0).toInt(); }

// The layers below keep their own copy of the governor's stances, in the same order.
template <typename Stance>
Stance stanceFor(PerformanceGovernor::Stance stance) {
    switch (stance) {
    case PerformanceGovernor::Stance::free: return Stance::free;
    case PerformanceGovernor::Stance::guarded: return Stance::guarded;
    case PerformanceGovernor::Stance::protective: return Stance::protective;
    case PerformanceGovernor::Stance::critical: break;
    }
    return Stance::critical;
}
}  // namespace

MarovelleApp::MarovelleApp() : m_clock(Clock::system()), m_work(std::make_unique<BackgroundWork>()) {
    // The delegate first: it answers the quit requests of everything built below.
    m_delegate = new AppDelegate(AppDelegate::Services(), this);

    // The interface language is settled before any store exists, so that every text a
    // store produces while it is built is already in that language.
    AppLanguage::applyToProcess();

    // The machine's audio devices and the interface's own announcements, beside the clock and
    // the background work: everything below may hold on to them.
    m_hardware = std::make_unique<PortAudioHardware>();
    m_interfaceEvents = std::make_unique<InterfaceEvents>();
    m_tooltips = std::make_unique<TooltipController>(*m_clock, m_interfaceEvents.get());
    m_cursorThrottle = std::make_unique<CursorThrottle>([clock = m_clock.get()] { return double(clock->now()) / 1000; });

    // One settings object, shared by the library store, the player and every view. The UI
    // state comes next: views without a handed-in one reach these two through `current`,
    // which only this object sets, and only to its own.
    m_settings = std::make_unique<AppSettings>();
    AppSettings::setCurrent(m_settings.get());
    m_ui = std::make_unique<UIState>(*m_clock, m_interfaceEvents.get());
    UIState::setCurrent(m_ui.get());
    m_ui->setPressFeedback([] { Feedback::play(Feedback::Kind::press); });
    // An assistive technology listening to the program stands for the screen reader.
    m_ui->setScreenReaderRunning([] { return QAccessible::isActive(); });
    m_stats = std::make_unique<Stats>(*m_clock);
    m_governor = std::make_unique<PerformanceGovernor>();

    // Then the engine and the account, then the stores that read the settings.
    buildAudio();
    m_account = std::make_unique<AccountManager>();
    buildLibrary();
    wireDecks();
    buildPlayer();
    m_djMode = std::make_unique<DJModeSwitch>(*m_ui, *m_player, *m_djEngine, *m_djSettings);
    buildKeyboard();
    attachResume();
    Corvalind::Services batch{*m_work, *m_clock, *m_stemDefaults, *m_stems, AppSettings::dataFolder()};
    batch.libraryDuration = [manager = QPointer<LibraryManager>(m_manager.get())](const QUuid& id) {
        const Job* job = manager ? manager->find(id) : nullptr;
        return job && job->duration ? *job->duration : 0.0;
    };
    PerformanceGovernor* governor = m_governor.get();
    batch.stance = [governor] { return stanceFor<StemService::Stance>(governor->stance()); };
    m_corvalind = std::make_unique<Corvalind>(std::move(batch));
    // Each new stance reaches the separations and the batch preparation at once.
    connect(governor, &PerformanceGovernor::stanceChanged, this,
            [governor, stems = m_stems.get(), batchPreparation = m_corvalind.get()] {
                stems->applyStance(stanceFor<StemService::Stance>(governor->stance()));
                batchPreparation->refreshHold();
            });

    m_updater = std::make_unique<AppUpdater>();
    m_pulse = std::make_unique<AppPulse>(*m_clock);
    m_catalogPulse = std::make_unique<CatalogPulseStore>();
    m_feedbackContext = std::make_unique<FeedbackContext>();
    m_mixcloud = std::make_unique<MixcloudStore>();
    m_community = std::make_unique<CommunityStore>();
    m_presence = std::make_unique<CommunityPresenceStore>(*m_clock);
    m_liveActivity = std::make_unique<LiveActivityStore>();
    m_b2b = std::make_unique<B2BSession>();

    m_musicImport = std::make_unique<MusicImport>(*m_manager, *m_ui);
    m_playlistSheets = std::make_unique<PlaylistSheetHost>(*m_ui, *m_manager, *m_addIns, *m_work);
    m_drops = std::make_unique<MainWindowDrop>(*m_ui, *m_manager, *m_musicImport);
    m_windowModel = std::make_unique<MainWindowModel>(*m_ui);
    // The guided tour that follows the first-run setup comes with its own views.
    m_sheets = std::make_unique<MainWindowSheets>(*m_ui);
    buildLibraryPage();
    m_toasts = std::make_unique<ToastViewModel>(*m_ui, LibraryTrackActions::Workspace::system().reveal);
    m_rekordboxExport = std::make_unique<RekordboxExportPanel>(
        *m_ui, RekordboxExportPanel::libraryWriter(*m_manager, *m_work, this));
    m_rekordboxImport = std::make_unique<RekordboxImportPanel>(*m_ui, *m_manager, *m_work);
    buildMenu();
    buildPlaylistActions();

    m_engine = new QQmlApplicationEngine(this);
    prepareEngine(*m_engine);
    installEnvironment();
    supplyDelegateServices();
    m_delegate->install();
    // A logout, Ctrl+C or a closed terminal ends the application through its quit sequence.
    m_termination = std::make_unique<TerminationSignals>();
    connect(m_termination.get(), &TerminationSignals::received, m_delegate, &AppDelegate::quitUnattended);
    WindowOpener::Environment environment{m_settings.get(), m_ui.get(), m_manager.get(), m_player.get(),
                                          m_menu.get(), m_djEngine.get(), m_b2b.get(), viewObjects()};
    m_windows = std::make_unique<WindowOpener>(*m_engine, std::move(environment));
}

void MarovelleApp::buildAudio() {
    m_deviceWatcher = std::make_unique<AudioDeviceWatcher>(*m_hardware, *m_clock);
    m_djSettings = std::make_unique<DJSettings>();
    m_djSettings->detentPulse = [] { Feedback::play(Feedback::Kind::detent); };
    // The backend client refuses to send until the account service configures it.
    m_backend = std::make_unique<BackendClient>();
    BackendClient* backend = m_backend.get();
    m_controllerUsage = std::make_unique<ControllerUsage>(
        [] { return QDateTime::currentDateTimeUtc(); }, *m_clock,
        ControllerUsage::post([backend](const QString& path, const QByteArray& body, std::function<void(bool)> done) {
            backend->postAnonymous(path, body, [done = std::move(done)](auto result) { done(result.has_value()); });
        }));
    Clock* clock = m_clock.get();
    m_crowd = std::make_unique<CrowdControllerSignal>([clock] { return double(clock->now()) / 1000.0; });
    m_midi = std::make_unique<MIDIController>(MIDIController::Services{
        *m_djSettings, *m_clock, *m_work, m_controllerUsage.get(), m_crowd.get(), {}, {},
        [] { Feedback::play(Feedback::Kind::confirm); }, QCoreApplication::applicationVersion(), kernelMajor()});
    m_controllerAudio = std::make_unique<ControllerAudioAdvisor>(*m_djSettings, *m_midi, *m_deviceWatcher);
    m_controllerAudio->confirmPulse = [] { Feedback::play(Feedback::Kind::confirm); };

    // Before the engine: its set tracker records into the history from the start.
    const QDir data(AppSettings::dataFolder());
    static const bool simulation = qEnvironmentVariableIsSet("MAROVELLE_SIMULATION");
    m_setLogs = std::make_unique<SetLogStore>(data.filePath(QStringLiteral("set-history.json")), [] { return simulation; });
    m_favoriteTransitions = std::make_unique<FavoriteTransitionStore>(data.path());
    m_setMarkers = std::make_unique<SetMarkerStore>(data.filePath(QStringLiteral("set-markers.json")));
    m_recordedSets = std::make_unique<RecordedSetStore>(data.filePath(QStringLiteral("recorded-sets.json")),
                                                        RecordedSetStore::Services{*m_work});

    DJEngine::Options options;
    options.hardware = m_hardware.get();
    options.watcher = m_deviceWatcher.get();
    options.settings = m_djSettings.get();
    ControllerAudioAdvisor* advisor = m_controllerAudio.get();
    options.headphonePair = [advisor](const AudioOutputDevice& device, int current) {
        return ControllerAudio::headphonePair(device, current, advisor->profiles());
    };

    // What the decks reach above the audio layer. The streaming previews and the covers come
    // with the player, built after the engine: the decks reach them when they ask.
    m_artworkBlur = std::make_unique<ArtworkBlur>(*m_work);
    m_analysisUpgrades = std::make_unique<AnalysisUpgrades>(*m_work);
    DeckServices& decks = options.deckServices;
    decks.pulse = [](DeckServices::Pulse kind) {
        switch (kind) {
        case DeckServices::Pulse::press: Feedback::play(Feedback::Kind::press); break;
        case DeckServices::Pulse::confirm: Feedback::play(Feedback::Kind::confirm); break;
        case DeckServices::Pulse::warning: Feedback::play(Feedback::Kind::warn); break;
        }
    };
    // A back-to-back guest's decks only mirror the host: nothing plays here.
    decks.playbackAllowed = [this] {
        return m_spotifyPreview && m_spotifyPreview->localPlaybackAllowed() &&
               !(m_b2b && m_b2b->role() == B2BSession::Role::guest);
    };
    Stats* stats = m_stats.get();
    decks.recordHotCue = [stats](int points) { stats->recordDJHotCue(points); };
    decks.recordLoop = [stats](int points) { stats->recordDJLoop(points); };
    decks.recordSync = [stats](int amount) { stats->recordDJSync(amount); };
    decks.upgrades = m_analysisUpgrades.get();
    PerformanceGovernor* governor = m_governor.get();
    decks.allowsPreparation = [governor] { return governor->allowsPreparation(); };
    m_analysisUpgrades->stance = [governor] { return stanceFor<AnalysisUpgrades::Stance>(governor->stance()); };
    m_analysisUpgrades->live = [governor] { return governor->live(); };
    decks.cover = [this](const QUrl& url, std::function<void(QImage)> done) {
        if (!m_artworkCache) {
            done({});
            return;
        }
        m_artworkCache->image(url, [done = std::move(done)](const QImage& image) { done(image); });
    };
    ArtworkBlur* blur = m_artworkBlur.get();
    decks.backdrop = [blur](const QImage& cover, std::function<void(QImage)> done) { blur->blur(cover, std::move(done)); };
    // Stems: the worker's files would lie beside the program's other installed data.
    m_stemDefaults = std::make_unique<QSettings>();
    const QString dataFolder = AppSettings::dataFolder();
    const quint64 memory = physicalMemoryBytes();
    m_stems = std::make_unique<StemService>(StemService::Services{
        *m_work, *m_clock, *m_stemDefaults, dataFolder,
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/marovelle")), memory,
        [](const QString& name) { return findExecutable(name); }});
    StemService* stems = m_stems.get();
    decks.stemsInstalled = [stems] { return stems->installed(); };
    decks.preferredStemQuality = [stems] { return stems->preferredQuality(); };
    decks.automaticStems = [stems] { return stems->automatic(); };
    decks.cachedStems = [dataFolder, memory](const QString& file, std::int64_t frames, double rate) -> DeckServices::StemResult {
        auto found = StemAudio::cached(file, frames, rate, dataFolder, memory);
        if (!found)
            return std::unexpected(found.error().message);
        return *found;
    };
    decks.prepareStems = [stems](const PlayerTrack& track, std::shared_ptr<TrackAudio> audio, StemAudio::Quality quality,
                                 Side, std::function<void(DeckServices::StemResult)> done) {
        stems->prepare(std::move(audio), track.id, quality, track.title, StemService::Origin::deck,
                       [done = std::move(done)](StemService::Result result) {
                           if (!result)
                               return done(std::unexpected(result.error().message));
                           done(*result);
                       });
    };
    m_djEngine = std::make_unique<DJEngine>(*m_work, *m_clock, options);
    DJEngine::setCurrent(m_djEngine.get());
    m_djEngine->autoDJ()->creditCrossfade = [stats] { stats->recordCrossfade(3); };
    m_resume = std::make_unique<SessionResumeCenter>(SessionSnapshotStore(AppSettings::dataFolder()), *m_clock, *m_work);
}

void MarovelleApp::wireDecks() {
    LibraryManager* manager = m_manager.get();
    for (DJDeck* deck : {m_djEngine->deckA(), m_djEngine->deckB()}) {
        deck->memorySource = [manager](const QUuid& track) { return manager->djMemory(track); };
        deck->memoryAccount = [manager] { return manager->activeAccountKey(); };
        deck->memorySink = [manager](const QUuid& track, const DJMemory& memory) { manager->setDJMemory(memory, track); };
        deck->accountMemorySink = [manager](const QUuid& track, const DJMemory& memory, const QString& account) {
            manager->setDJMemory(memory, track, account);
        };
    }
}

void MarovelleApp::buildLibrary() {
    m_addIns = std::make_unique<AddInManager>(AddInManager::standardRoot(), *m_work, *m_clock);
    LibraryManager::Options options;
    options.addIns = m_addIns.get();
    options.clock = m_clock.get();
    m_manager = std::make_unique<LibraryManager>(*m_settings, *m_work, std::move(options));
    LibraryManager::setCurrent(m_manager.get());
    // The feed and the backups join the store right after it has loaded; the backups
    // learn what the load found on disk.
    m_feed = std::make_unique<LibraryFeed>();
    m_feed->attach(*m_manager);
    m_backups = std::make_unique<LibraryBackups>(m_manager->libraryPath());
    m_manager->attachBackups(*m_backups);
    PerformanceGovernor* governor = m_governor.get();
    m_manager->hooks().setGovernorLive = [governor](bool live) { governor->setLive(live); };
    m_manager->hooks().postNotice = [](const QString& title, const QString& body) {
        DesktopNotifier::post(title, body);
    };
    AudioHardware* hardware = m_hardware.get();
    m_manager->hooks().playSound = [hardware](const QString& name) { InterfaceSound::play(name, *hardware); };
    // The key detector belongs to the DJ engine, above the library.
    m_manager->analysisTools().detectKey = [](const QString& ffmpeg, const QString& file,
                                              std::shared_ptr<ProcessStreamer> runner) {
        return MusicalKey::detect(ffmpeg, file, std::move(runner)).then([](std::optional<MusicalKey> key) {
            return key ? std::optional<int>(key->raw) : std::nullopt;
        });
    };
    // Import pipeline: fills the store's run hook; what it needs of the audio layers comes in here.
    {
        ImportPipeline::Services importServices;
        importServices.detectKey = m_manager->analysisTools().detectKey;
        importServices.confirm = [] { Feedback::play(Feedback::Kind::confirm); };
        importServices.analyzeForDecks = [](const QUuid& track, const QString& file, std::optional<double> knownBPM) {
            analyzeForDecks(track, file, knownBPM);
        };
        m_importPipeline = std::make_unique<ImportPipeline>(m_manager->importQueue(), *m_manager, *m_settings, *m_work,
                                                            std::move(importServices));
    }
    supplyTagSaveServices(*m_manager);
    m_starterPack = std::make_unique<StarterPackStore>(StarterPackStore::Configuration::fromEnvironment());
    m_starterPack->confirmFeedback = [] { Feedback::play(Feedback::Kind::confirm); };
}

void MarovelleApp::buildPlayer() {
    m_spotifyPreview = std::make_unique<SpotifyPreviewSession>();
    m_artworkCache = std::make_unique<ArtworkCache>(*m_work);
    m_kit = std::make_unique<KitServices>(*m_clock, *m_work, *m_artworkCache);
    Player::Services services;
    services.hardware = m_hardware.get();
    services.settings = m_settings.get();
    services.localPlaybackAllowed = [preview = m_spotifyPreview.get()] { return preview->localPlaybackAllowed(); };
    Stats* stats = m_stats.get();
    services.addListening = [stats](double seconds) { stats->addListening(seconds); };
    services.recordTrackPlayed = [stats](int points) { stats->recordTrackPlayed(points); };
    services.recordCrossfade = [stats](int points) { stats->recordCrossfade(points); };
    services.recordQueuedNext = [stats](int points) { stats->recordQueuedNext(points); };
    services.artworkImage = [cache = m_artworkCache.get()](const QUrl& url, std::function<void(const QImage&)> done) {
        cache->image(url, std::move(done));
    };
    m_player = std::make_unique<Player>(*m_clock, *m_work, std::move(services));
    Player::setRegistered(m_player.get());
    m_playingSource = std::make_unique<PlayingSourceProvider>(*m_player);
    connect(m_spotifyPreview.get(), &SpotifyPreviewSession::externalPreviewWillBegin, m_player.get(),
            &Player::pauseForExternalPreview);
    LibraryManager* manager = m_manager.get();
    m_player->onTrackPlayed = [manager](const QUuid& track) { manager->recordPlay(track); };
    m_player->onTrackSkipped = [manager](const QUuid& track) { manager->recordSkip(track); };
    // The queue follows its source as the library changes.
    connect(m_feed.get(), &LibraryFeed::playableChanged, this, &MarovelleApp::followPlayerSource);
    connect(m_feed.get(), &LibraryFeed::playlistsChanged, this, &MarovelleApp::followPlayerSource);

    m_mediaSession = std::make_unique<MediaSession>(QDBusConnection::sessionBus());
    connect(m_mediaSession.get(), &MediaSession::raiseRequested, this, [this] {
        if (QQuickWindow* window = mainWindow()) {
            window->show();
            window->raise();
            window->requestActivate();
        }
    });
    m_mediaControls = std::make_unique<SystemMediaControls>(
        *m_mediaSession, QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Now Playing"));
}

void MarovelleApp::followPlayerSource() {
    // A player that has played nothing yet has no queue to keep in step.
    if (m_player->queue().empty())
        return;
    const Player::QueueSource source = m_player->source();
    switch (source.kind) {
        case Player::QueueSource::library:
            m_player->sourceListChanged(Player::Track::fromPlayable(m_manager->jobs()), source);
            break;
        case Player::QueueSource::playlist:
            if (const auto playlist = m_manager->playlist(source.id))
                m_player->sourceListChanged(Player::Track::fromPlayable(m_manager->tracks(*playlist)), source);
            break;
        case Player::QueueSource::smartPlaylist:
            if (const auto smart = m_manager->smartPlaylist(source.id))
                m_player->sourceListChanged(Player::Track::fromPlayable(m_manager->smartPlaylistMembers(*smart)), source);
            break;
        case Player::QueueSource::community:
        case Player::QueueSource::selection:
        case Player::QueueSource::sets:
            // A selection, a community list or the sets follow no list of the library.
            break;
    }
}

MarovelleApp::~MarovelleApp() {
    // Later launches find nobody from here on; the data folder's lock stays with the process.
    m_instanceChannel.reset();
    // The quit sequence reaches nothing once the objects start to go.
    m_delegate->services() = AppDelegate::Services();
    // Views go first: they hold bindings to the state objects. The tooltip's bubble is a
    // view of the engine too.
    m_windows.reset();
    m_tooltips.reset();
    delete m_engine;
    m_engine = nullptr;
    m_menu.reset();
    m_drops.reset();
    m_musicImport.reset();
    m_playlistSheets.reset();
    m_toasts.reset();
    m_rekordboxExport.reset();
    m_libraryBenchmark.reset();
    m_libraryPage.reset();
    m_windowModel.reset();
    m_sheets.reset();
    m_rekordboxImport.reset();
    if (m_manager)
        m_manager->prepareForTermination();
    m_importPipeline.reset();
    // The player's decoding ends with its files.
    m_mediaControls->uninstall();
    m_player->stop();
    // After the final save was handed over: children are cancelled, workers joined, so no
    // work off the main thread outlives the objects it was given.
    m_work->shutdown();
    // The store's hooks reach the feed and the backups until its save queue is done.
    m_manager.reset();
    m_feed.reset();
    m_backups.reset();
    // The rest goes in the reverse order of building.
}

void MarovelleApp::prepareEngine(QQmlEngine& engine) {
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Marovelle_App(); });
    SettingsModule::prepare(engine);
    LibraryModule::prepare(engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

bool MarovelleApp::openMainWindow() {
    // The intro is decided before the window opens: the window covers itself with it, unless
    // a launch mode or the intro setting skips it.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    m_launchMode = LaunchMode::choose(arguments);
    const bool skipIntro = LaunchMode::skipsIntro(arguments, m_settings->showIntro());
    if (!skipIntro)
        startIntro();
    m_engine->setInitialProperties({{QStringLiteral("fullIntro"), m_fullIntro}, {QStringLiteral("skipIntro"), skipIntro}});
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/MainWindow.qml")));
    const auto roots = m_engine->rootObjects();
    if (roots.isEmpty())
        return false;
    m_mainWindow = qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_mainWindow)
        return false;
    m_mainWindow->setProperty("menuModel", QVariant::fromValue(static_cast<QObject*>(m_menu.get())));
    m_mainWindow->setProperty("musicImport", QVariant::fromValue(static_cast<QObject*>(m_musicImport.get())));
    m_mainWindow->setProperty("toasts", QVariant::fromValue(static_cast<QObject*>(m_toasts.get())));
    m_mainWindow->setProperty("rekordboxExport", QVariant::fromValue(static_cast<QObject*>(m_rekordboxExport.get())));
    m_mainWindow->setProperty("rekordboxImport", QVariant::fromValue(static_cast<QObject*>(m_rekordboxImport.get())));
    m_mainWindow->setProperty("playlistSheets", QVariant::fromValue(static_cast<QObject*>(m_playlistSheets.get())));
    m_mainWindow->setProperty("drops", QVariant::fromValue(static_cast<QObject*>(m_drops.get())));
    m_mainWindow->setProperty("windowModel", QVariant::fromValue(static_cast<QObject*>(m_windowModel.get())));
    m_mainWindow->setProperty("libraryPage", QVariant::fromValue(static_cast<QObject*>(m_libraryPage.get())));
    m_mainWindow->setProperty("sheets", QVariant::fromValue(static_cast<QObject*>(m_sheets.get())));
    // The root view's start-up: wiring, and the window in front.
    wireStores();
    m_mainWindow->requestActivate();
    runLaunchMode();
    return true;
}

QQuickWindow* MarovelleApp::mainWindow() const {
    return m_mainWindow;
}

QString MarovelleApp::usage() {
    return localizedText(QStringLiteral("Aufruf: marovelle [Datei … | Link …]")) + u'\n' +
           localizedText(QStringLiteral("Audiodateien und Ordner kommen in die Bibliothek, marovelle-Links werden "
                                        "geöffnet. Läuft Marovelle schon, übernimmt es sie.")) +
           u'\n' + QStringLiteral("  -h, --help  ") + localizedText(QStringLiteral("zeigt diese Hilfe")) + u'\n' +
           QStringLiteral("  -midiMonitor  ") + localizedText(QStringLiteral("zeigt, was MIDI-Geräte senden, bis Strg-C")) + u'\n';
}

int MarovelleApp::runMIDIMonitor(QCoreApplication& app) {
    const std::unique_ptr<Clock> clock = Clock::system();
    QTextStream out(stdout);
    MIDIMonitorRun monitor(MIDIMonitorRun::Services{*clock, [&out](const QString& line) { out << line << '\n' << Qt::flush; }, {}, {}});
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&monitor, &app] {
        monitor.summary();
        app.exit(0);
    });
    // Without MIDI there is nothing to wait for; Ctrl-C still ends the run the same way.
    monitor.start();
    return app.exec();
}

int MarovelleApp::run(int argc, char* argv[]) {
    // Without a display there is no window system to open; scripts/run says so.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Marovelle"));
    QGuiApplication::setApplicationName(QStringLiteral("Marovelle"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Marovelle"));
    QGuiApplication::setApplicationVersion(QStringLiteral(MAROVELLE_VERSION));
    // The desktop entry "marovelle.desktop" (its StartupWMClass) and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("marovelle"));
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("marovelle"), QIcon(QStringLiteral(":/icons/marovelle.svg"))));
    // Closing the last window ends the application.
    QGuiApplication::setQuitOnLastWindowClosed(true);

    if (app.arguments().contains(QStringLiteral("-midiMonitor")))
        return runMIDIMonitor(app);

    // A second launch on the same data folder hands its links to the running instance and
    // ends; the folder's lock, held until this process ends, decides which one runs.
    QStringList unusable;
    const QList<QUrl> links =
        InstanceChannel::linksFromArguments(app.arguments().mid(1), QDir::currentPath(), &unusable);
    for (const QString& argument : unusable)
        std::fputs(qPrintable(localizedText(QStringLiteral("Nicht zu öffnen: {0}"), {argument}) + u'\n'), stderr);
    const auto instance = SingleInstance::claim(AppSettings::dataFolder(), links);
    if (!instance) {
        // There is no window yet to say it in.
        std::fputs(qPrintable(instance.error() + u'\n'), stderr);
        DesktopNotifier::post(QStringLiteral("Marovelle"), instance.error());
        return 1;
    }
    if (!instance->running())
        return 0;

    MarovelleApp application;
    if (!application.openMainWindow())
        return 1;
    if (instance->socketPath().isEmpty() || !application.listenForLaunches(instance->socketPath())) {
        const QString reason = instance->socketPath().isEmpty() ? instance->socketProblem() : instance->socketPath();
        std::fputs(qPrintable(localizedText(QStringLiteral("Spätere Starts können an Marovelle nichts übergeben: {0}"),
                                            {reason})
                              + u'\n'),
                   stderr);
    }
    application.openURLs(links);
    return QGuiApplication::exec();
}

}  // namespace marovelle

namespace marovelle {

void MarovelleApp::attachResume() {
    SessionResumeCenter::Services services;
    services.player = m_player.get();
    services.engine = m_djEngine.get();
    UIState* ui = m_ui.get();
    services.mode = [ui] {
        return ui->partyMode() ? SessionSnapshot::Mode::party
               : ui->djMode()  ? SessionSnapshot::Mode::dj
                               : SessionSnapshot::Mode::player;
    };
    services.showMode = [ui](SessionSnapshot::Mode mode) {
        ui->setPartyMode(mode == SessionSnapshot::Mode::party);
        ui->setDjMode(mode == SessionSnapshot::Mode::dj);
    };
    // The library's tracks, and the recorded sets as tracks of their own.
    services.lookup = [manager = QPointer<LibraryManager>(m_manager.get()), sets = m_recordedSets.get()] {
        std::vector<Player::Track> extra;
        QHash<QUuid, QString> missing;
        for (const RecordedSet& set : sets->recordings()) {
            if (set.missing) {
                missing.insert(set.id, set.tags.title);
                continue;
            }
            Player::Track track{set.id, set.tags.title, std::nullopt, QUrl::fromLocalFile(set.path)};
            track.subtitle = set.tags.artist;
            extra.push_back(std::move(track));
        }
        return SessionTrackLookup(manager ? manager->jobs() : JobList(), extra, std::move(missing));
    };
    m_resume->attach(std::move(services));
    // The switches into and out of DJ and party mode count as changes of the session.
    connect(ui, &UIState::djModeChanged, m_resume.get(), &SessionResumeCenter::sessionChanged);
    connect(ui, &UIState::partyModeChanged, m_resume.get(), &SessionResumeCenter::sessionChanged);
}

}  // namespace marovelle
