#include "app/MarovelleApp.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

#include <mutex>

#include "account/AccountManager.h"
#include "app/AppDelegate.h"
#include "app/InstanceChannel.h"
#include "app/IntroSound.h"
#include "app/LaunchSequence.h"
#include "app/MenuModel.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/deck/DeckAnalysis.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/companions/MusicalKey.h"
#include "audio/engine/Feedback.h"
#include "library/addins/AddInManager.h"
#include "library/import/ImportPipeline.h"
#include "audio/player/Player.h"
#include "library/maintenance/LibraryBackups.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryEnvironment.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "platform/audio/InterfaceSound.h"
#include "platform/notify/DesktopNotifier.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"
#include "text/TextLookup.h"

extern void qml_register_types_Marovelle_App();

namespace marovelle {

MarovelleApp::MarovelleApp() : m_clock(Clock::system()), m_work(std::make_unique<BackgroundWork>()) {
    // The delegate first: it answers the quit requests of everything built below.
    m_delegate = new AppDelegate(AppDelegate::Services(), this);

    // The interface language is settled before any store exists, so that every text a
    // store produces while it is built is already in that language.
    AppLanguage::applyToProcess();
    // Views below the shell reach the application's own UI state, never a back-to-back
    // session's second instance.
    LibraryEnvironment::setUIStateProvider([] { return static_cast<QObject*>(UIState::current()); });

    // One settings object, shared by the library store, the player and every view.
    m_settings = std::make_unique<AppSettings>();
    // The UI state, the engine and the account come next, in this order, then the stores
    // that read the settings.
    m_ui = std::make_unique<UIState>(*m_clock);
    m_djEngine = std::make_unique<DJEngine>(*m_work, *m_clock);
    m_account = std::make_unique<AccountManager>();
    m_addIns = std::make_unique<AddInManager>(AddInManager::standardRoot(), *m_work, *m_clock);
    LibraryManager::Options libraryOptions;
    libraryOptions.addIns = m_addIns.get();
    libraryOptions.clock = m_clock.get();
    m_manager = std::make_unique<LibraryManager>(*m_settings, *m_work, std::move(libraryOptions));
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
    m_manager->hooks().playSound = [](const QString& name) { InterfaceSound::play(name); };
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
    m_player = std::make_unique<Player>();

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
    m_delegate->services() = AppDelegate::standardServices(m_engine);
    m_delegate->install();
    m_windows = std::make_unique<WindowOpener>(
        *m_engine, WindowOpener::Environment{m_settings.get(), m_ui.get(), m_manager.get(), m_player.get(),
                                             m_menu.get(), m_djEngine.get()});
}

MarovelleApp::~MarovelleApp() {
    // Views go first: they hold bindings to the state objects.
    m_windows.reset();
    delete m_engine;
    m_engine = nullptr;
    m_menu.reset();
    if (m_manager)
        m_manager->prepareForTermination();
    m_importPipeline.reset();
    // After the final save was handed over: children are cancelled, workers joined.
    m_work->shutdown();
    // The store's hooks reach the feed and the backups until its save queue is done.
    m_manager.reset();
    m_feed.reset();
    m_backups.reset();
}

void MarovelleApp::prepareEngine(QQmlEngine& engine) {
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Marovelle_App(); });
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

bool MarovelleApp::openMainWindow() {
    installEnvironment();
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Marovelle/App/MainWindow.qml")));
    const auto roots = m_engine->rootObjects();
    if (roots.isEmpty())
        return false;
    m_mainWindow = qobject_cast<QQuickWindow*>(roots.constFirst());
    if (!m_mainWindow)
        return false;
    m_mainWindow->setProperty("menuModel", QVariant::fromValue(static_cast<QObject*>(m_menu.get())));
    // The root view's start-up: wiring, the intro, and the window in front.
    wireStores();
    startIntro();
    m_mainWindow->requestActivate();
    return true;
}

QQuickWindow* MarovelleApp::mainWindow() const {
    return m_mainWindow;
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
    QGuiApplication::setDesktopFileName(QStringLiteral("marovelle"));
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
