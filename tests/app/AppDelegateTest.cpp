#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPixmap>
#include <QQmlEngine>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "app/CursorThrottle.h"
#include "app/MarovelleApp.h"
#include "library/settings/AppSettings.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"

using namespace marovelle;

namespace {

// The quit sequence over recorded steps and a library store of its own.
struct QuitFixture {
    QTemporaryDir dir;
    AppSettings settings;
    BackgroundWork work;
    std::unique_ptr<LibraryManager> store;
    std::vector<std::string> steps;
    std::vector<bool> vetoes;  // the updater's answers, in turn; then no
    bool answerQuit = true;
    bool pulseRunning = false;
    std::optional<int> asked;
    std::optional<bool> reply;
    AppDelegate delegate{AppDelegate::Services()};

    QuitFixture() {
        LibraryManager::Options options;
        options.libraryPath = dir.filePath(QStringLiteral("library.json"));
        options.automaticallyStart = false;
        store = std::make_unique<LibraryManager>(settings, work, options);
        QObject::connect(store.get(), &LibraryManager::librarySaved, [this](bool) { steps.push_back("library"); });

        auto& s = delegate.services();
        s.interceptTermination = [this] {
            steps.push_back("updater");
            if (vetoes.empty())
                return false;
            const bool veto = vetoes.front();
            vetoes.erase(vetoes.begin());
            return veto;
        };
        s.library = [this] { return store.get(); };
        s.askWhileImporting = [this](const AppDelegate::ImportQuestion& q) {
            steps.push_back("ask");
            asked = q.message.section(u' ', 0, 0).toInt();
            return answerQuit;
        };
        s.flushListening = [this] { steps.push_back("listening"); };
        s.flushCatalogPulse = [this] { steps.push_back("catalog"); };
        s.saveStats = [this] { steps.push_back("stats"); };
        s.pulseRunning = [this] { return pulseRunning; };
        s.stopLiveActivityForQuit = [this](std::function<void()> done) {
            steps.push_back("live-stop");
            done();
        };
        s.finalPulse = [this](std::function<void()> done) {
            steps.push_back("final-pulse");
            done();
        };
        s.resumeLiveActivity = [this] { steps.push_back("live-resume"); };
        s.restartPulse = [this] { steps.push_back("pulse-restart"); };
        s.saveResumeSession = [this] { steps.push_back("resume-snapshot"); };
        s.detachMediaControls = [this] { steps.push_back("media-detach"); };
        s.replyToTermination = [this](bool terminate) { reply = terminate; };
    }

    void importing(int running, int waiting) {
        std::vector<Job> jobs;
        for (int i = 0; i < running + waiting; ++i) {
            Job job;
            job.title = QStringLiteral("Titel %1").arg(i);
            job.state = i < running ? Job::State(Job::State::converting) : Job::State(Job::State::queued);
            jobs.push_back(job);
        }
        store->setJobs(jobs);
        steps.clear();
    }

    // Lets the save queue report its writes.
    void settle() {
        store->saveLibrary(true);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    bool libraryWritten() const { return std::ranges::count(steps, "library") > 0; }
};

}  // namespace

TEST(AppDelegate, ImportQuestionTexts) {
    const auto one = AppDelegate::importQuestion(1);
    EXPECT_EQ(one.message, u"1 Import läuft noch");
    EXPECT_EQ(AppDelegate::importQuestion(3).message, u"3 Importe laufen noch");
    EXPECT_EQ(AppDelegate::importQuestion(1200).message, u"1.200 Importe laufen noch");
    EXPECT_EQ(one.informative, u"Lokale Dateiimporte werden beim nächsten Start fortgesetzt. Aufträge an Add-ins "
                               u"musst du erneut starten.");
    EXPECT_EQ(one.quitButton, u"Beenden");
    EXPECT_EQ(one.continueButton, u"Weiterladen");
}

TEST(AppDelegate, QuitWritesTheStoresInOrderAndTheResumeSnapshotLast) {
    QuitFixture f;
    f.importing(1, 2);
    EXPECT_EQ(f.delegate.confirmTermination(), AppDelegate::Answer::now);
    EXPECT_EQ(f.asked, 3);
    f.delegate.willTerminate();
    f.delegate.willTerminate();  // once only
    QCoreApplication::processEvents();
    // The library is written synchronously before the statistics; its signal arrives later.
    std::vector<std::string> withoutSignal = f.steps;
    std::erase(withoutSignal, "library");
    EXPECT_EQ(withoutSignal, (std::vector<std::string>{"updater", "ask", "listening", "catalog", "stats",
                                                       "resume-snapshot", "media-detach"}));
    EXPECT_TRUE(QFile::exists(f.dir.filePath(QStringLiteral("library.json"))));
}

TEST(AppDelegate, AVetoOrKeepingOnLoadingLeavesEverythingUntouched) {
    {
        QuitFixture f;
        f.importing(1, 0);
        f.vetoes = {true};
        EXPECT_EQ(f.delegate.confirmTermination(), AppDelegate::Answer::cancel);
        EXPECT_EQ(f.steps, std::vector<std::string>{"updater"});
    }
    {
        QuitFixture f;
        f.importing(1, 0);
        f.answerQuit = false;  // "Weiterladen"
        EXPECT_EQ(f.delegate.confirmTermination(), AppDelegate::Answer::cancel);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.asked, 1);
        EXPECT_EQ(f.steps, (std::vector<std::string>{"updater", "ask"}));
        EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("library.json"))));
    }
    {
        // Without a store nothing is flushed and nobody is asked.
        QuitFixture f;
        f.delegate.services().library = [] { return static_cast<LibraryManager*>(nullptr); };
        EXPECT_EQ(f.delegate.confirmTermination(), AppDelegate::Answer::now);
        EXPECT_EQ(f.steps, std::vector<std::string>{"updater"});
    }
}

TEST(AppDelegate, ARunningPulseHoldsTheQuitOpenUntilItsLastReport) {
    QuitFixture f;
    f.pulseRunning = true;
    EXPECT_EQ(f.delegate.confirmTermination(), AppDelegate::Answer::later);
    // A second request while held open starts nothing new.
    EXPECT_EQ(f.delegate.confirmTermination(), AppDelegate::Answer::later);
    EXPECT_FALSE(f.reply);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.reply, true);
    std::erase(f.steps, "library");
    EXPECT_EQ(f.steps, (std::vector<std::string>{"updater", "listening", "catalog", "stats", "live-stop",
                                                  "final-pulse", "updater"}));
}

// A quit the updater calls off only after the closing work: the store was written, and it
// must go on saving the user's changes as usual afterwards.
TEST(AppDelegate, ALateVetoLeavesTheStoreSavingAsUsual) {
    QuitFixture f;
    f.pulseRunning = true;
    f.vetoes = {false, true};
    EXPECT_EQ(f.delegate.confirmTermination(), AppDelegate::Answer::later);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.reply, false);
    EXPECT_NE(std::ranges::find(f.steps, "live-resume"), f.steps.end());
    EXPECT_NE(std::ranges::find(f.steps, "pulse-restart"), f.steps.end());
    ASSERT_TRUE(QFile::exists(f.dir.filePath(QStringLiteral("library.json"))));

    // A change after the called-off quit reaches the disk by the store's own delayed save.
    QSignalSpy saved(f.store.get(), &LibraryManager::librarySaved);
    Job job;
    job.title = QStringLiteral("Nach dem Beenden");
    job.state = Job::State::done;
    f.store->setJobs({job});
    ASSERT_TRUE(saved.wait(5000));
    QFile file(f.dir.filePath(QStringLiteral("library.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Nach dem Beenden"));

    // The next quit goes through and then prepares the store for the end.
    f.reply.reset();
    EXPECT_EQ(f.delegate.confirmTermination(), AppDelegate::Answer::later);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.reply, true);
    saved.wait(200);  // the write made while preparing for the end
    saved.clear();
    job.title = QStringLiteral("Zu spät");
    f.store->setJobs({job});
    EXPECT_FALSE(saved.wait(1200));
}

TEST(AppDelegate, AQuitForTheSystemAsksNobodyAndCannotBeCalledOff) {
    for (const bool pulse : {false, true}) {
        QuitFixture f;
        f.importing(1, 0);
        f.vetoes = {true, true};
        f.pulseRunning = pulse;
        f.delegate.quitUnattended();
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.asked);
        EXPECT_EQ(std::ranges::count(f.steps, "updater"), 0);
        EXPECT_TRUE(QFile::exists(f.dir.filePath(QStringLiteral("library.json"))));
        EXPECT_EQ(f.reply, pulse ? std::optional<bool>(true) : std::nullopt);
    }
}

TEST(AppDelegate, ClosingTheLastWindowRunsTheSequenceWithItsQuestion) {
    QuitFixture f;
    f.delegate.install();
    f.importing(1, 0);
    QWindow window;
    window.resize(200, 100);
    window.show();

    f.answerQuit = false;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(f.asked, 1);

    // Another window still open: closing one of two asks nothing.
    QWindow second;
    second.resize(200, 100);
    second.show();
    f.asked.reset();
    EXPECT_TRUE(second.close());
    EXPECT_FALSE(f.asked);

    f.answerQuit = true;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(f.asked, 1);
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

TEST(AppDelegate, TheQuestionWindowAnswersWithItsButtons) {
    QQmlEngine engine;
    MarovelleApp::prepareEngine(engine);
    for (const bool quit : {true, false}) {
        QTimer::singleShot(50, [quit] {
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (w->objectName() == u"quitQuestion" && w->isVisible())
                    QMetaObject::invokeMethod(w, "answer", Q_ARG(QVariant, quit));
        });
        EXPECT_EQ(AppDelegate::showImportQuestion(engine, AppDelegate::importQuestion(2)), quit);
    }
}

TEST(CursorThrottle, DropsRepeatsOfTheShownCursor) {
    double now = 0;
    CursorThrottle throttle([&now] { return now; });
    const QCursor arrow(Qt::ArrowCursor), hand(Qt::PointingHandCursor);
    EXPECT_TRUE(throttle.admit(hand, arrow));
    now = 0.05;
    EXPECT_FALSE(throttle.admit(hand, hand));  // the same within 0.1 s
    now = 0.3;
    EXPECT_FALSE(throttle.admit(QCursor(Qt::PointingHandCursor), hand));  // shown already, within 0.5 s
    EXPECT_TRUE(throttle.admit(arrow, hand));
    now = 0.9;
    EXPECT_TRUE(throttle.admit(arrow, arrow));  // after 0.5 s everything passes

    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    const QCursor a(picture, 1, 2), sameImage(picture, 1, 2), otherSpot(picture, 3, 2);
    EXPECT_TRUE(CursorThrottle::equivalent(a, sameImage));
    EXPECT_FALSE(CursorThrottle::equivalent(a, otherSpot));
    EXPECT_FALSE(CursorThrottle::equivalent(a, arrow));
}
