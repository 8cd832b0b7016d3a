#include "app/MarovelleApp.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

#include <mutex>

#include "account/AccountManager.h"
#include "app/AppDelegate.h"
#include "app/CursorThrottle.h"
#include "app/InstanceChannel.h"
#include "app/InterfaceEvents.h"
#include "app/IntroSound.h"
#include "app/LaunchSequence.h"
#include "app/MenuModel.h"
#include "app/TooltipController.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/deck/DeckAnalysis.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/Feedback.h"
#include "audio/engine/companions/MusicalKey.h"
#include "audio/midi/ControllerAudioAdvisor.h"
#include "audio/midi/DJSettings.h"
#include "audio/midi/MIDIController.h"
#include "audio/output/AudioDeviceWatcher.h"
#include "audio/player/Player.h"
#include "audio/player/SystemMediaControls.h"
#include "audio/resume/SessionResumeCenter.h"
#include "b2b/session/B2BSession.h"
#include "community/CommunityPresenceStore.h"
#include "community/CommunityStore.h"
#include "community/LiveActivityStore.h"
#include "library/addins/AddInManager.h"
#include "library/formats/StarterPackStore.h"
#include "library/import/ImportPipeline.h"
#include "library/maintenance/LibraryBackups.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "platform/audio/InterfaceSound.h"
#include "platform/audio/PortAudioHardware.h"
#include "platform/notify/DesktopNotifier.h"
#include "platform/process/TerminationSignals.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"
#include "services/AppPulse.h"
#include "services/AppUpdater.h"
#include "services/CatalogPulseStore.h"
#include "services/FeedbackContext.h"
#include "services/MixcloudStore.h"
#include "services/Stats.h"
#include "text/TextLookup.h"
#include "ui/settings/SettingsModule.h"
#include "ui/kit/KitServices.h"

extern void qml_register_types_Marovelle_App();

namespace marovelle {

MarovelleApp::MarovelleApp()
    : m_clock(Clock::system()),
      m_work(std::make_unique<BackgroundWork>()),
      m_kit(std::make_unique<KitServices>(*m_clock, *m_work)) {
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
    m_stats = std::make_unique<Stats>(*m_clock);

    // Then the engine and the account, then the stores that read the settings.
    buildAudio();
    m_account = std::make_unique<AccountManager>();
    buildLibrary();
    m_player = std::make_unique<Player>();
    m_mediaControls = std::make_unique<SystemMediaControls>();

    m_updater = std::make_unique<AppUpdater>();
    m_pulse = std::make_unique<AppPulse>(*m_clock);
    m_catalogPulse = std::make_unique<CatalogPulseStore>();
    m_feedbackContext = std::make_unique<FeedbackContext>();
    m_mixcloud = std::make_unique<MixcloudStore>();
    m_community = std::make_unique<CommunityStore>();
    m_presence = std::make_unique<CommunityPresenceStore>(*m_clock);
    m_liveActivity = std::make_unique<LiveActivityStore>();
    m_b2b = std::make_unique<B2BSession>();

    MenuModel::Services services;
    LibraryManager* manager = m_manager.get();
    services.retryFailed = [manager] { manager->retryAllFailed(); };
    services.cancelAll = [manager] { manager->cancelAllImports(); };
    services.clearFailed = [manager] { manager->clearFailed(); };
    services.setRating = [manager](const QUuid& track, std::optional<int> rating) { manager->setRating(track, rating); };
    LibraryFeed* feed = m_feed.get();
    services.playerTracks = [feed] { return Player::Track::fromPlayable(feed->playable()); };
    services.hasPlayerTracks = [feed] { return !feed->playable().empty(); };
    services.openWindow = [this](const QString& id) {
        if (m_windows)
            m_windows->open(id);
    };
    m_menu = std::make_unique<MenuModel>(m_ui.get(), m_player.get(), std::move(services));
    m_menu->attachLibrary(*m_manager);
    m_menu->attachSettings(*m_settings);

    m_engine = new QQmlApplicationEngine(this);
    prepareEngine(*m_engine);
    installEnvironment();
    supplyDelegateServices();
    m_delegate->install();
    // A logout, Ctrl+C or a closed terminal ends the application through its quit sequence.
    m_termination = std::make_unique<TerminationSignals>();
    connect(m_termination.get(), &TerminationSignals::received, m_delegate, &AppDelegate::quitUnattended);
    m_windows = std::make_unique<WindowOpener>(
        *m_engine, WindowOpener::Environment{m_settings.get(), m_ui.get(), m_manager.get(), m_player.get(),
                                             m_menu.get(), m_djEngine.get(), m_b2b.get()});
}

void MarovelleApp::buildAudio() {
    m_deviceWatcher = std::make_unique<AudioDeviceWatcher>(*m_hardware, *m_clock);
    m_djSettings = std::make_unique<DJSettings>();
    m_midi = std::make_unique<MIDIController>();
    m_controllerAudio = std::make_unique<ControllerAudioAdvisor>(*m_djSettings, *m_midi, *m_deviceWatcher);
    m_controllerAudio->confirmPulse = [] { Feedback::play(Feedback::Kind::confirm); };

    DJEngine::Options options;
    options.hardware = m_hardware.get();
    options.watcher = m_deviceWatcher.get();
    options.settings = m_djSettings.get();
    ControllerAudioAdvisor* advisor = m_controllerAudio.get();
    options.profiles = [advisor] { return advisor->profiles(); };
    m_djEngine = std::make_unique<DJEngine>(*m_work, *m_clock, options);
    DJEngine::setCurrent(m_djEngine.get());
    m_resume = std::make_unique<SessionResumeCenter>();
}

void MarovelleApp::buildLibrary() {
    m_addIns = std::make_unique<AddInManager>(AddInManager::standardRoot(), *m_work, *m_clock);
    LibraryManager::Options options;
    options.addIns = m_addIns.get();
    m_manager = std::make_unique<LibraryManager>(*m_settings, *m_work, std::move(options));
    LibraryManager::setCurrent(m_manager.get());
    // The feed and the backups join the store right after it has loaded; the backups
    // learn what the load found on disk.
    m_feed = std::make_unique<LibraryFeed>();
    m_feed->attach(*m_manager);
    m_backups = std::make_unique<LibraryBackups>(m_manager->libraryPath());
    m_manager->attachBackups(*m_backups);
    if (m_manager->libraryReadable()) {
        const auto [tracks, playlists] = LibraryBackups::countLibrary(m_manager->libraryPath());
        m_backups->setOnDisk(tracks, playlists);
    }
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
        new ImportPipeline(*m_manager, *m_settings, *m_work, std::move(importServices), m_manager.get());
    }
    supplyTagSaveServices(*m_manager);
    m_starterPack = std::make_unique<StarterPackStore>(StarterPackStore::Configuration::fromEnvironment());
    m_starterPack->confirmFeedback = [] { Feedback::play(Feedback::Kind::confirm); };
}

MarovelleApp::~MarovelleApp() {
    // The quit sequence reaches nothing once the objects start to go.
    m_delegate->services() = AppDelegate::Services();
    // Views go first: they hold bindings to the state objects. The tooltip's bubble is a
    // view of the engine too.
    m_windows.reset();
    m_tooltips.reset();
    delete m_engine;
    m_engine = nullptr;
    m_menu.reset();
    if (m_manager)
        m_manager->prepareForTermination();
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
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

bool MarovelleApp::openMainWindow() {
    // The intro is decided before the window opens: the window covers itself with it.
    startIntro();
    m_engine->setInitialProperties({{QStringLiteral("fullIntro"), m_fullIntro}});
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/MainWindow.qml")));
    const auto roots = m_engine->rootObjects();
    if (roots.isEmpty())
        return false;
    m_mainWindow = qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_mainWindow)
        return false;
    m_mainWindow->setProperty("menuModel", QVariant::fromValue(static_cast<QObject*>(m_menu.get())));
    // The root view's start-up: wiring, and the window in front.
    wireStores();
    m_mainWindow->requestActivate();
    return true;
}

QQuickWindow* MarovelleApp::mainWindow() const {
    return m_mainWindow;
}

QString MarovelleApp::usage() {
    return localizedText(QStringLiteral("Aufruf: marovelle [Datei … | Link …]")) + u'\n' +
           localizedText(QStringLiteral("Audiodateien und Ordner kommen in die Bibliothek, marovelle-Links werden "
                                        "geöffnet. Läuft Marovelle schon, übernimmt es sie.")) +
           u'\n' + QStringLiteral("  -h, --help  ") + localizedText(QStringLiteral("zeigt diese Hilfe")) + u'\n';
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
    // The desktop entry "marovelle.desktop" (its StartupWMClass) and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("marovelle"));
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("marovelle"), QIcon(QStringLiteral(":/icons/marovelle.svg"))));
    // Closing the last window ends the application.
    QGuiApplication::setQuitOnLastWindowClosed(true);

    // A second launch hands its links to the running instance and ends.
    const QString channelName = InstanceChannel::socketName();
    const QList<QUrl> links = InstanceChannel::linksFromArguments(app.arguments().mid(1), QDir::currentPath());
    if (InstanceChannel::handOver(channelName, links))
        return 0;
    InstanceChannel channel;
    channel.listen(channelName);

    MarovelleApp application;
    if (!application.openMainWindow())
        return 1;
    QObject::connect(&channel, &InstanceChannel::linkReceived, &application, &MarovelleApp::handleOpenURL);
    QObject::connect(&channel, &InstanceChannel::activationRequested, &application, [&application] {
        if (QQuickWindow* window = application.mainWindow()) {
            window->show();
            window->raise();
            window->requestActivate();
        }
    });
    for (const QUrl& link : links)
        application.handleOpenURL(link);
    return QGuiApplication::exec();
}

}  // namespace marovelle
