// The application builds every store and service once and hands each the others; these
// tests look through the app object at what the objects were handed.
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/InterfaceEvents.h"
#include "app/MarovelleApp.h"
#include "app/MenuModel.h"
#include "app/TooltipController.h"
#include "app/UIState.h"
#include "app/WindowOpener.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/Feedback.h"
#include "audio/midi/ControllerAudioAdvisor.h"
#include "audio/midi/DJSettings.h"
#include "audio/output/AudioDeviceWatcher.h"
#include "audio/player/Player.h"
#include "audio/player/SystemMediaControls.h"
#include "community/SpotifyPreviewSession.h"
#include "library/addins/AddInManager.h"
#include "library/formats/StarterPackStore.h"
#include "library/settings/AppSettings.h"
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
    const QString exportEntry = QStringLiteral("Für rekordbox exportieren …");
    EXPECT_FALSE(enabled(app.menu().libraryMenu(), exportEntry));
    Job done = Job::make(QStringLiteral("/music/a.mp3"), QStringLiteral("A"));
    done.state = Job::State::done;
    app.manager().setJobs({done});
    EXPECT_TRUE(enabled(app.menu().libraryMenu(), exportEntry));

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

    // Adopting controller audio and importing the starter pack confirm with a haptic pulse.
    std::vector<Feedback::Kind> pulses;
    Feedback::reset();
    Feedback::setPerformer([&](Feedback::Kind kind) { pulses.push_back(kind); });
    ASSERT_TRUE(app.controllerAudio().confirmPulse);
    app.controllerAudio().confirmPulse();
    Feedback::reset();
    ASSERT_TRUE(app.starterPack().confirmFeedback);
    app.starterPack().confirmFeedback();
    Feedback::setPerformer({});
    Feedback::reset();
    EXPECT_EQ(pulses, (std::vector<Feedback::Kind>{Feedback::Kind::confirm, Feedback::Kind::confirm}));

    // The quit sequence works on the application's store and pulse.
    AppDelegate::Services& quit = app.delegate().services();
    ASSERT_TRUE(quit.library && quit.pulseRunning);
    EXPECT_EQ(quit.library(), &app.manager());
    EXPECT_FALSE(quit.pulseRunning());
    app.pulse().start();
    EXPECT_TRUE(quit.pulseRunning());

    // Every view of the application's engine reaches the same objects: an auxiliary window
    // opened before the main window as well as the main window.
    const struct {
        const char* name;
        QObject* object;
    } properties[] = {{"uiState", &app.ui()},
                      {"libraryManager", &app.manager()},
                      {"stats", &app.stats()},
                      {"interfaceEvents", &app.interfaceEvents()},
                      {"tooltipController", &app.tooltips()}};
    const auto reaches = [&](QQuickWindow* window) {
        QQmlContext* context = QQmlEngine::contextForObject(window);
        ASSERT_NE(context, nullptr);
        for (const auto& p : properties)
            EXPECT_EQ(context->contextProperty(QString::fromLatin1(p.name)).value<QObject*>(), p.object) << p.name;
    };
    ASSERT_TRUE(app.windows().open(QStringLiteral("credits")));
    reaches(app.windows().window(QStringLiteral("credits")));
    ASSERT_TRUE(app.openMainWindow());
    reaches(app.mainWindow());
}

TEST(AppWiring, OnlyTheApplicationSetsTheCurrentObjectsAndTheyFollowItsLife) {
    QTemporaryDir dir;
    {
        MarovelleApp app;
        EXPECT_EQ(AppSettings::current(), &app.settings());
        EXPECT_EQ(UIState::current(), &app.ui());
        EXPECT_EQ(LibraryManager::current(), &app.manager());
        EXPECT_EQ(DJEngine::current(), &app.djEngine());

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
    }
    EXPECT_EQ(AppSettings::current(), nullptr);
    EXPECT_EQ(UIState::current(), nullptr);
    EXPECT_EQ(LibraryManager::current(), nullptr);
    EXPECT_EQ(DJEngine::current(), nullptr);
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
