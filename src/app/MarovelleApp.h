#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

#include "app/DJExitStakes.h"
#include "app/LaunchMode.h"
#include "library/store/PlaylistActions.h"

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

class QCoreApplication;

class QSettings;

namespace marovelle {

class AccountManager;
class AnalysisUpgrades;
class ArtworkBlur;
class ArtworkCache;
class AddInManager;
class AppDelegate;
class AppPulse;
class AppSettings;
class AppUpdater;
class AudioDeviceWatcher;
class AudioHardware;
class B2BSession;
class BackgroundWork;
class CatalogPulseStore;
class Clock;
class CommunityPresenceStore;
class CommunityStore;
class BackendClient;
class ControllerActions;
class ControllerAudioAdvisor;
class ControllerUsage;
class CrowdControllerSignal;
class CursorThrottle;
class DJEngine;
class DJModeSwitch;
class DJKeyMonitor;
class DJKeyboardPerformer;
class DJKeymap;
class DJSettings;
class FeedbackContext;
class InstanceChannel;
class ImportPipeline;
class InterfaceEvents;
class IntroSound;
class KitServices;
class LibraryBackups;
class LibraryFeed;
class LibraryBenchmark;
class LibraryManager;
class LibraryPageModel;
class LiveActivityStore;
class MainWindowDrop;
class MainWindowModel;
class MainWindowSheets;
class MediaSession;
class MenuModel;
class MIDIController;
class MusicImport;
class MixcloudStore;
class Player;
class PerformanceGovernor;
class PlaylistSheetHost;
class RekordboxExportPanel;
class RekordboxImportPanel;
class PlayingSourceProvider;
class PlaylistShareLedger;
class PlaylistShareStyleChoices;
class SessionResumeCenter;
class SetLogStore;
class FavoriteTransitionStore;
class SetMarkerStore;
class RecordedSetStore;
class StemService;
class Corvalind;
class SpotifyPreviewSession;
class StarterPackStore;
class Stats;
class SystemMediaControls;
class TerminationSignals;
class ToastViewModel;
class TooltipController;
class UIState;
class WindowOpener;

// The application: builds every store and service of the process in a fixed order, owns
// them and hands each the others it needs; declares the main window. Nothing else builds
// them, and nothing reaches them but through what this object handed over.
class MarovelleApp : public QObject {
    Q_OBJECT
public:
    MarovelleApp();
    ~MarovelleApp() override;

    // Loads the main window; false when its view cannot be built.
    bool openMainWindow();
    QQuickWindow* mainWindow() const;

    // The state objects; every window shares them.
    UIState& ui() const { return *m_ui; }
    AppSettings& settings() const { return *m_settings; }
    LibraryManager& manager() const { return *m_manager; }
    Player& player() const { return *m_player; }
    // What the player plays from, for the main window's views.
    PlayingSourceProvider& playingSource() const { return *m_playingSource; }
    MenuModel& menu() const { return *m_menu; }
    // Adding one's own music through the file and folder panels of the main window.
    MusicImport& musicImport() const { return *m_musicImport; }
    // Exporting the library for rekordbox through the main window's save panel.
    RekordboxExportPanel& rekordboxExport() const { return *m_rekordboxExport; }
    // Taking a rekordbox collection over through the main window's open panel.
    RekordboxImportPanel& rekordboxImport() const { return *m_rekordboxImport; }
    // Where what is dropped on the main window goes.
    MainWindowDrop& drops() const { return *m_drops; }
    // The library page the main window shows.
    LibraryPageModel& libraryPage() const { return *m_libraryPage; }
    // The playlist sheets the UI state asks for (the exchange-file import).
    PlaylistSheetHost& playlistSheets() const { return *m_playlistSheets; }
    // The auxiliary windows, opened by identifier.
    WindowOpener& windows() const { return *m_windows; }

    DJEngine& djEngine() const { return *m_djEngine; }
    DJModeSwitch& djMode() const { return *m_djMode; }
    DJKeymap& djKeymap() const { return *m_djKeymap; }
    AccountManager& account() const { return *m_account; }
    LibraryFeed& feed() const { return *m_feed; }
    AppDelegate& delegate() const { return *m_delegate; }

    // The services the stores and views are handed.
    Clock& clock() const { return *m_clock; }
    BackgroundWork& work() const { return *m_work; }
    AudioHardware& hardware() const { return *m_hardware; }
    AudioDeviceWatcher& deviceWatcher() const { return *m_deviceWatcher; }
    DJSettings& djSettings() const { return *m_djSettings; }
    MIDIController& midi() const { return *m_midi; }
    ControllerAudioAdvisor& controllerAudio() const { return *m_controllerAudio; }
    SessionResumeCenter& resume() const { return *m_resume; }
    // The set history the engine's set tracker records into, and the markers of recordings.
    SetLogStore& setLogs() const { return *m_setLogs; }
    FavoriteTransitionStore& favoriteTransitions() const { return *m_favoriteTransitions; }
    SetMarkerStore& setMarkers() const { return *m_setMarkers; }
    // The recordings of sets in the "Mixe" folders, with their tags.
    RecordedSetStore& recordedSets() const { return *m_recordedSets; }
    // Stem separation through the outside stem engine, for the decks and batch preparation.
    StemService& stems() const { return *m_stems; }
    // Batch preparation of whole lists of tracks.
    Corvalind& batchPreparation() const { return *m_corvalind; }
    SystemMediaControls& mediaControls() const { return *m_mediaControls; }
    MediaSession& mediaSession() const { return *m_mediaSession; }
    SpotifyPreviewSession& spotifyPreview() const { return *m_spotifyPreview; }
    ArtworkCache& artworkCache() const { return *m_artworkCache; }
    InterfaceEvents& interfaceEvents() const { return *m_interfaceEvents; }
    TooltipController& tooltips() const { return *m_tooltips; }
    CursorThrottle& cursorThrottle() const { return *m_cursorThrottle; }
    AddInManager& addIns() const { return *m_addIns; }
    StarterPackStore& starterPack() const { return *m_starterPack; }
    Stats& stats() const { return *m_stats; }
    // What the playlist menu and the gallery's selection bar hand the playlist actions.
    const PlaylistActions::Environment& playlistActions() const { return m_playlistActions; }
    PlaylistShareLedger& shareLedger() const { return *m_shareLedger; }
    PlaylistShareStyleChoices& shareStyles() const { return *m_shareStyles; }
    PerformanceGovernor& governor() const { return *m_governor; }
    AppUpdater& updater() const { return *m_updater; }
    AppPulse& pulse() const { return *m_pulse; }
    CatalogPulseStore& catalogPulse() const { return *m_catalogPulse; }
    FeedbackContext& feedbackContext() const { return *m_feedbackContext; }
    MixcloudStore& mixcloud() const { return *m_mixcloud; }
    CommunityStore& community() const { return *m_community; }
    CommunityPresenceStore& presence() const { return *m_presence; }
    LiveActivityStore& liveActivity() const { return *m_liveActivity; }
    B2BSession& b2b() const { return *m_b2b; }
    // What the kit's views share: clock, background work, caches and the window chrome.
    KitServices& kit() const { return *m_kit; }

    // Hands the application's objects to the services that follow them. Runs each time a
    // main window comes on screen; services already running stay as they are.
    void wireStores();
    // The controller drives the decks while DJ mode is shown.
    void wireController();
    // What saving edited tags needs of the layers above the library store.
    static void supplyTagSaveServices(LibraryManager& manager);
    // Routes a link the desktop opened with the application: a back-to-back invitation,
    // the Mixcloud sign-in redirect, a playlist link or exchange file, or a local file or
    // folder, which goes into the library; anything else is dropped.
    void handleOpenURL(const QUrl& url);
    // Several links at once (a launch's arguments, a second launch's hand-over): the files
    // and folders among them go into the library together, the rest one by one.
    void openURLs(const QList<QUrl>& urls);
    // Takes what later launches on this data folder hand over at `socketPath`, bringing the
    // main window forward each time; false when it cannot listen there.
    bool listenForLaunches(const QString& socketPath);
    InstanceChannel* instanceChannel() const { return m_instanceChannel.get(); }
    // The launch intro: full (with its sound, where one may play) or short.
    bool fullIntro() const { return m_fullIntro; }
    IntroSound* introSound() const { return m_introSound.get(); }

    // Registers the app's view types with QML (once per process) and lets `engine`
    // find the app's QML modules.
    static void prepareEngine(QQmlEngine& engine);

    // The process entry: QGuiApplication, the application object and the event loop.
    static int run(int argc, char* argv[]);
    // "-midiMonitor": prints what MIDI devices send until SIGINT or SIGTERM, then a summary.
    static int runMIDIMonitor(QCoreApplication& app);
    // What "-h" and "--help" print.
    static QString usage();

    // What leaving DJ mode would interrupt now, read off the engine and the session.
    DJExitStakes::Sources djExitSources() const;

private:
    void buildAudio();
    void buildLibrary();
    // The decks' DJ memory goes to and comes from the library store.
    void wireDecks();
    void buildKeyboard();
    void buildPlayer();
    // The library page's model and what its buttons reach.
    void buildLibraryPage();
    // The resume offer of the last session and the keeping of this one.
    void attachResume();
    // Hands the player the recomputed list of the source its queue came from.
    void followPlayerSource();
    // The menu bar's commands and what each reaches.
    void buildMenu();
    void buildPlaylistActions();
    void startIntro();
    // The launch argument's mode, once the main window shows: its window size, then its run.
    void runLaunchMode();
    // What views reach, by name: the state objects, the feed, the player's marker and the
    // progress store. The main window reaches all of them, each auxiliary window its own.
    QHash<QString, QPointer<QObject>> viewObjects() const;
    // The engine's context, which the main window reads: those objects, the tooltips, the
    // interface locale and the colour scheme the appearance setting asks for.
    void installEnvironment();
    // The quit sequence's steps on the objects above.
    void supplyDelegateServices();

    // Built first, gone last: everything below may hold on to these.
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<BackgroundWork> m_work;
    AppDelegate* m_delegate = nullptr;
    std::unique_ptr<TerminationSignals> m_termination;
    std::unique_ptr<AudioHardware> m_hardware;
    std::unique_ptr<InterfaceEvents> m_interfaceEvents;
    std::unique_ptr<TooltipController> m_tooltips;
    std::unique_ptr<CursorThrottle> m_cursorThrottle;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<UIState> m_ui;
    std::unique_ptr<Stats> m_stats;
    std::unique_ptr<PlaylistShareLedger> m_shareLedger;
    std::unique_ptr<PlaylistShareStyleChoices> m_shareStyles;
    PlaylistActions::Environment m_playlistActions;
    std::unique_ptr<PerformanceGovernor> m_governor;
    // Audio: the devices, the DJ settings and controllers, then the engine that follows them.
    std::unique_ptr<AudioDeviceWatcher> m_deviceWatcher;
    std::unique_ptr<DJSettings> m_djSettings;
    std::unique_ptr<BackendClient> m_backend;
    std::unique_ptr<ControllerUsage> m_controllerUsage;
    std::unique_ptr<CrowdControllerSignal> m_crowd;
    std::unique_ptr<MIDIController> m_midi;
    std::unique_ptr<ControllerActions> m_controllerActions;
    std::unique_ptr<ControllerAudioAdvisor> m_controllerAudio;
    std::unique_ptr<SetLogStore> m_setLogs;
    std::unique_ptr<FavoriteTransitionStore> m_favoriteTransitions;
    std::unique_ptr<SetMarkerStore> m_setMarkers;
    std::unique_ptr<RecordedSetStore> m_recordedSets;
    std::unique_ptr<QSettings> m_stemDefaults;
    std::unique_ptr<StemService> m_stems;
    std::unique_ptr<Corvalind> m_corvalind;
    // What the decks reach above the audio layer beside the player's services: the cover
    // backdrops and the analysis files to upgrade when DJ mode ends.
    std::unique_ptr<ArtworkBlur> m_artworkBlur;
    std::unique_ptr<AnalysisUpgrades> m_analysisUpgrades;
    std::unique_ptr<DJEngine> m_djEngine;
    std::unique_ptr<SessionResumeCenter> m_resume;
    std::unique_ptr<AccountManager> m_account;
    // The library: the add-ins its imports run, the store, then what follows the store.
    std::unique_ptr<AddInManager> m_addIns;
    std::unique_ptr<LibraryManager> m_manager;
    std::unique_ptr<ImportPipeline> m_importPipeline;
    std::unique_ptr<LibraryFeed> m_feed;
    std::unique_ptr<LibraryBackups> m_backups;
    std::unique_ptr<StarterPackStore> m_starterPack;
    // The player, the preview gate it asks, the covers it loads and the desktop's media controls.
    std::unique_ptr<SpotifyPreviewSession> m_spotifyPreview;
    std::unique_ptr<ArtworkCache> m_artworkCache;
    std::unique_ptr<KitServices> m_kit;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<PlayingSourceProvider> m_playingSource;
    std::unique_ptr<MediaSession> m_mediaSession;
    std::unique_ptr<SystemMediaControls> m_mediaControls;
    // DJ mode's audio and the hand-over of the player's track, following the UI state.
    std::unique_ptr<DJModeSwitch> m_djMode;
    // DJ mode's keyboard: the map (its own settings object), what carries the keys out, and
    // the window filter that hands them over.
    std::unique_ptr<QSettings> m_djKeymapDefaults;
    std::unique_ptr<DJKeymap> m_djKeymap;
    std::unique_ptr<DJKeyboardPerformer> m_djKeyboard;
    std::unique_ptr<DJKeyMonitor> m_djKeys;
    // Services and the community, which follow the library, the player and the engine.
    std::unique_ptr<AppUpdater> m_updater;
    std::unique_ptr<AppPulse> m_pulse;
    std::unique_ptr<CatalogPulseStore> m_catalogPulse;
    std::unique_ptr<FeedbackContext> m_feedbackContext;
    std::unique_ptr<MixcloudStore> m_mixcloud;
    std::unique_ptr<CommunityStore> m_community;
    std::unique_ptr<CommunityPresenceStore> m_presence;
    std::unique_ptr<LiveActivityStore> m_liveActivity;
    std::unique_ptr<B2BSession> m_b2b;
    std::unique_ptr<IntroSound> m_introSound;
    bool m_fullIntro = false;
    std::unique_ptr<MusicImport> m_musicImport;
    std::unique_ptr<PlaylistSheetHost> m_playlistSheets;
    std::unique_ptr<MainWindowDrop> m_drops;
    // The main window's mode and its library page.
    std::unique_ptr<MainWindowModel> m_windowModel;
    std::unique_ptr<MainWindowSheets> m_sheets;
    std::unique_ptr<LibraryPageModel> m_libraryPage;
    LaunchMode::Value m_launchMode = LaunchMode::none;
    std::unique_ptr<LibraryBenchmark> m_libraryBenchmark;
    std::unique_ptr<InstanceChannel> m_instanceChannel;
    std::unique_ptr<ToastViewModel> m_toasts;
    std::unique_ptr<RekordboxExportPanel> m_rekordboxExport;
    std::unique_ptr<RekordboxImportPanel> m_rekordboxImport;
    std::unique_ptr<MenuModel> m_menu;
    QQmlApplicationEngine* m_engine = nullptr;
    std::unique_ptr<WindowOpener> m_windows;
    QPointer<QQuickWindow> m_mainWindow;
};

}  // namespace marovelle
