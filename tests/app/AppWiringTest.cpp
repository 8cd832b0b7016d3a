// The application builds every store and service once and hands each the others; these
// tests look through the app object at what the objects were handed.
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "app/AppDelegate.h"
#include "app/InterfaceEvents.h"
#include "app/MarovelleApp.h"
#include "audio/stems/Corvalind.h"
#include "services/PerformanceGovernor.h"
#include "app/MenuModel.h"
#include "app/PlayingSourceProvider.h"
#include "app/TooltipController.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/Feedback.h"
#include "audio/midi/ControllerAudioAdvisor.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/output/AudioDeviceWatcher.h"
#include "audio/player/Player.h"
#include "audio/player/SystemMediaControls.h"
#include "community/SpotifyPreviewSession.h"
#include "library/addins/AddInManager.h"
#include "library/formats/StarterPackStore.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "services/AppPulse.h"
#include "services/Stats.h"

using namespace marovelle;

namespace {

bool enabled(const MenuGroup& menu, const QString& title) {
    for (const MenuCommand& c : menu.items)
        if (c.title == title)
            return c.enabled;
    ADD_FAILURE() << "no entry " << title.toStdString();
    return false;
}

}  // namespace

TEST(AppWiring, TheStoresAndServicesReachTheApplicationsOwnObjects) {
    MarovelleApp app;

    // The menus read the application's store.
    const QString retryEntry = QStringLiteral("Fehlgeschlagene wiederholen");
    EXPECT_FALSE(enabled(app.menu().libraryMenu(), retryEntry));
    Job failed = Job::make(QStringLiteral("/music/a.mp3"), QStringLiteral("A"));
    failed.state = Job::State::failedWith(QStringLiteral("kaputt"));
    app.manager().setJobs({failed});
    EXPECT_TRUE(enabled(app.menu().libraryMenu(), retryEntry));

    // The store works on the application's background service and add-ins, and pauses and
    // resumes those add-ins with its queue.
    EXPECT_EQ(&app.manager().work(), &app.work());
    EXPECT_EQ(app.manager().addIns(), &app.addIns());
    app.manager().pauseQueue();
    EXPECT_TRUE(app.addIns().isPaused());
    app.manager().resumeQueue();
    EXPECT_FALSE(app.addIns().isPaused());

    // The engine follows the application's DJ settings and device watcher.
    EXPECT_TRUE(app.djSettings().onMixerChange);
    EXPECT_TRUE(app.deviceWatcher().listening());

    // A sheet of the application's UI state is announced where its tooltip listens.
    QSignalSpy sheets(&app.interfaceEvents(), &InterfaceEvents::sheetBeginning);
    app.ui().setShowBackups(true);
    EXPECT_EQ(sheets.count(), 1);

    // Adopting controller audio and importing the starter pack confirm with a haptic pulse;
    // switching the layout and the page press.
    std::vector<Feedback::Kind> pulses;
    Feedback::reset();
    Feedback::setPerformer([&](Feedback::Kind kind) { pulses.push_back(kind); });
    ASSERT_TRUE(app.controllerAudio().confirmPulse);
    app.controllerAudio().confirmPulse();
    Feedback::reset();
    ASSERT_TRUE(app.starterPack().confirmFeedback);
    app.starterPack().confirmFeedback();
    Feedback::reset();
    app.ui().setProMode(!app.ui().proMode());
    Feedback::reset();
    app.ui().setLibrary(LibraryFilter(LibraryFilter::all));
    EXPECT_TRUE(app.menu().triggerShortcut(QStringLiteral("Ctrl+1")));
    Feedback::setPerformer({});
    Feedback::reset();
    EXPECT_EQ(pulses, (std::vector<Feedback::Kind>{Feedback::Kind::confirm, Feedback::Kind::confirm,
                                                   Feedback::Kind::press, Feedback::Kind::press}));

    // The quit sequence works on the application's store and pulse.
    AppDelegate::Services& quit = app.delegate().services();
    ASSERT_TRUE(quit.library && quit.pulseRunning);
    EXPECT_EQ(quit.library(), &app.manager());
    EXPECT_FALSE(quit.pulseRunning());
    app.pulse().start();
    EXPECT_TRUE(quit.pulseRunning());

}

// Each window reaches the application's own objects it needs, and no others: the main window
// all of them, each auxiliary window those of its content. Every window has the tooltips.
// The governor's stance holds the batch preparation back while a performance needs the machine.
TEST(AppWiring, TheBatchPreparationWaitsWhileTheGovernorAsksForQuiet) {
    MarovelleApp app;
    EXPECT_FALSE(app.batchPreparation().currentHoldReason());
    app.governor().setStance(PerformanceGovernor::Stance::protective);
    EXPECT_EQ(app.batchPreparation().currentHoldReason(), QStringLiteral("Wartet auf ruhigere Zeiten"));
    app.governor().setStance(PerformanceGovernor::Stance::free);
    EXPECT_FALSE(app.batchPreparation().currentHoldReason());
}

TEST(AppWiring, EachWindowReachesItsOwnSetOfTheApplicationsObjects) {
    MarovelleApp app;
    const std::pair<const char*, QObject*> objects[] = {
        {"appSettings", &app.settings()}, {"libraryManager", &app.manager()}, {"libraryFeed", &app.feed()},
        {"player", &app.player()},        {"playbackMarker", app.player().marker()},
        {"uiState", &app.ui()},           {"account", &app.account()},      {"stats", &app.stats()},
        {"djEngine", &app.djEngine()},    {"playingSource", &app.playingSource()},
    };
    const auto reached = [&](QQuickWindow* window) {
        QStringList names;
        QQmlContext* context = QQmlEngine::contextForObject(window);
        EXPECT_NE(context, nullptr);
        if (!context)
            return names;
        for (const auto& [name, object] : objects) {
            QObject* seen = context->contextProperty(QString::fromLatin1(name)).value<QObject*>();
            EXPECT_TRUE(!seen || seen == object) << name;
            if (seen)
                names << QString::fromLatin1(name);
        }
        EXPECT_EQ(context->contextProperty(QStringLiteral("tooltipController")).value<QObject*>(), &app.tooltips());
        return names;
    };
    // Opened before the main window as well as after it.
    const std::pair<const char*, QStringList> windows[] = {
        {"b2b", {"appSettings", "libraryManager", "libraryFeed", "player", "playbackMarker", "uiState", "account", "stats"}},
        {"product-feedback", {}},
        {"credits", {}},
        {"keyboard-shortcuts", {}},
        {"community", {"libraryManager", "libraryFeed", "player", "uiState", "djEngine"}},
        {"favorite-transitions", {"libraryManager", "uiState"}},
    };
    for (const auto& [id, names] : windows) {
        ASSERT_TRUE(app.windows().open(QString::fromLatin1(id)));
        EXPECT_EQ(reached(app.windows().window(QString::fromLatin1(id))), names) << id;
    }
    ASSERT_TRUE(app.openMainWindow());
    EXPECT_EQ(reached(app.mainWindow()).size(), std::size(objects));
    // The main window speaks the interface language's locale and takes the appearance's scheme.
    EXPECT_EQ(app.mainWindow()->property("localeName").toString(), u"de_DE");
    app.settings().setAppearanceRaw(QStringLiteral("light"));
    EXPECT_EQ(app.mainWindow()->property("colorScheme").toString(), u"light");
}

// The whole bar as the application builds it: an enabled item always acts, and what cannot
// act yet names what it waits for: the screen, window or store entry it needs.
TEST(AppWiring, EveryEnabledMenuItemActsAndTheOthersWaitForWhatTheyNeed) {
    MarovelleApp app;
    Job failed = Job::make(QStringLiteral("/music/a.mp3"), QStringLiteral("A"));
    failed.state = Job::State::failedWith(QStringLiteral("kaputt"));
    app.manager().setJobs({failed});
    QStringList waiting;
    for (const MenuCommand& c : app.menu().allCommands()) {
        if (c.kind == MenuCommand::Kind::submenu)
            continue;
        if (c.enabled)
            EXPECT_TRUE(c.action) << c.title.toStdString();
        if (!c.action)
            waiting << c.title;
    }
    EXPECT_EQ(waiting, (QStringList{
                           "Zusammen auflegen …",          // the back-to-back window's view
                           "Musikwissen und Mix-Ideen …",  // the music knowledge window's view
                           "Feature-Board öffnen …",       // the board's page
                           "Neue Playlist …",              // the name and rule sheets
                           "Neue Smart Playlist …",
                           "Neuer Playlist-Ordner …",
                           "Einstellungen …",              // the settings
                           "Willkommen bei Marovelle …",   // the guidance screens and the tour
                           "Einrichtungsassistent …",
                           "Kurzer Rundgang …",
                           "Was ist neu …",
                           "Anmelden …",                   // the account page
                           "Add-ins verwalten …",          // the settings
                           "Fehlende Titel suchen …",      // the relink review
                           "Bibliothek wiederherstellen …",  // the backups sheet
                       }))
        << waiting.join(u'|').toStdString();
}

TEST(AppWiring, OnlyTheApplicationSetsTheCurrentObjectsAndTheyFollowItsLife) {
    QTemporaryDir dir;
    {
        MarovelleApp app;
        EXPECT_EQ(AppSettings::current(), &app.settings());
        EXPECT_EQ(UIState::current(), &app.ui());
        EXPECT_EQ(LibraryManager::current(), &app.manager());
        EXPECT_EQ(DJEngine::current(), &app.djEngine());
        EXPECT_EQ(Player::registered(), &app.player());

        // Objects of the same kinds built later (a back-to-back mirror, an offline engine)
        // take nothing over.
        AppSettings settings;
        UIState mirror(app.clock());
        LibraryManager::Options options;
        options.libraryPath = dir.filePath(QStringLiteral("library.json"));
        options.automaticallyStart = false;
        LibraryManager store(settings, app.work(), std::move(options));
        DJEngine::Options offline;
        offline.offline = true;
        DJEngine engine(app.work(), app.clock(), offline);
        EXPECT_EQ(AppSettings::current(), &app.settings());
        EXPECT_EQ(UIState::current(), &app.ui());
        EXPECT_EQ(LibraryManager::current(), &app.manager());
        EXPECT_EQ(DJEngine::current(), &app.djEngine());
        EXPECT_EQ(Player::registered(), &app.player());
    }
    EXPECT_EQ(AppSettings::current(), nullptr);
    EXPECT_EQ(UIState::current(), nullptr);
    EXPECT_EQ(LibraryManager::current(), nullptr);
    EXPECT_EQ(DJEngine::current(), nullptr);
    EXPECT_EQ(Player::registered(), nullptr);
}

TEST(AppWiring, ThePlayerWorksWithTheLibraryTheStatisticsAndThePreviewGate) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    EXPECT_TRUE(app.mediaControls().isInstalled()) << "the desktop's controls follow the player";

    const auto finished = [](const char* title) {
        Job j = Job::make(QStringLiteral("/in/%1.mp3").arg(QLatin1String(title)), QString::fromLatin1(title));
        j.state = Job::State::done;
        j.outputPath = QStringLiteral("/music/%1.mp3").arg(QLatin1String(title));
        return j;
    };
    const Job a = finished("A"), b = finished("B");
    app.manager().setJobs({a, b});
    ASSERT_TRUE(app.menu().triggerShortcut(QStringLiteral("Alt+Space")));
    ASSERT_TRUE(app.player().current());
    EXPECT_EQ(app.player().current()->id, a.id);
    EXPECT_EQ(app.player().queue().size(), 2u);

    // The queue follows the library it came from.
    app.manager().setJobs({a});
    EXPECT_EQ(app.player().queue().size(), 1u);

    // Plays reach the store, queued tracks the statistics.
    ASSERT_TRUE(app.player().onTrackPlayed);
    app.player().onTrackPlayed(a.id);
    EXPECT_EQ(app.manager().jobs().front().playCount, 1);
    const int queued = app.stats().data().queuedNext;
    app.player().playNext(Player::Track::from(b));
    EXPECT_EQ(app.stats().data().queuedNext, queued + 1);

    // A preview about to begin pauses the player.
    app.player().resume();
    emit app.spotifyPreview().externalPreviewWillBegin();
    EXPECT_FALSE(app.player().isPlaying());
}

// The main window's views read the source the player plays from, and none while it is paused.
TEST(AppWiring, TheMainWindowsViewsReadWhatThePlayerPlaysFrom) {
    MarovelleApp app;
    ASSERT_TRUE(app.openMainWindow());
    PlayingSourceProvider& provider = app.playingSource();
    QQmlContext* context = QQmlEngine::contextForObject(app.mainWindow());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->contextProperty(QStringLiteral("playingSource")).value<QObject*>(), &provider);
    EXPECT_FALSE(provider.playing());
    EXPECT_EQ(provider.kind(), -1);

    Job a = Job::make(QStringLiteral("/in/a.mp3"), QStringLiteral("A"));
    a.state = Job::State::done;
    a.outputPath = QStringLiteral("/music/a.mp3");
    app.manager().setJobs({a});
    const auto track = Player::Track::from(a);
    const Player::QueueSource first{Player::QueueSource::playlist, QUuid::createUuid()};
    const Player::QueueSource second{Player::QueueSource::smartPlaylist, QUuid::createUuid()};
    QSignalSpy changes(&provider, &PlayingSourceProvider::playingSourceChanged);

    app.player().play(track, {track}, first, QStringLiteral("Eins"));
    ASSERT_TRUE(app.player().isPlaying());
    EXPECT_EQ(provider.playingSource(), first);
    EXPECT_EQ(provider.kind(), int(Player::QueueSource::playlist));
    EXPECT_EQ(provider.idText(), first.id.toString(QUuid::WithoutBraces).toUpper());
    app.player().pause();
    EXPECT_EQ(provider.playingSource(), std::nullopt);
    app.player().resume();
    EXPECT_EQ(provider.playingSource(), first);
    const qsizetype before = changes.size();
    app.player().play(track, {track}, second, QStringLiteral("Zwei"));
    EXPECT_EQ(provider.playingSource(), second);
    EXPECT_EQ(changes.size(), before + 1) << "one switch while playing is one change";
}
