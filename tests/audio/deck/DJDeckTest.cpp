#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "DeckFixture.h"
#include "audio/deck/AnalysisCache.h"
#include "audio/deck/DeckEffects.h"
#include "audio/deck/DeckLoader.h"

namespace marovelle {
namespace {

double rms(const std::vector<float>& interleaved) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < interleaved.size(); i += 2, ++n)
        sum += double(interleaved[i]) * interleaved[i];
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

class DJDeckTest : public test::DeckFixture {
protected:
    void SetUp() override {
        DeckFixture::SetUp();
        path = dir.filePath(QStringLiteral("quiet-then-tone.wav"));
        ASSERT_TRUE(test::writeQuietThenTone(path, rate, 4.0, 2.0));
    }

    // Renders and lets the deck read back, as one display frame would.
    std::vector<float> render(double seconds) {
        auto out = engine->renderOffline(static_cast<int>(seconds * rate));
        a->refreshFromCore();
        return out;
    }

    QString path;
};

TEST_F(DJDeckTest, LoadsPlaysAndSeeksThroughTheRenderCore) {
    std::optional<bool> ready;
    bool whenReady = false;
    a->load(test::waveTrack(path, QStringLiteral("Eins")), [&](bool ok) { ready = ok; }, [&] { whenReady = true; });
    // The track is the deck's at once; the audio follows.
    ASSERT_TRUE(a->track());
    EXPECT_EQ(a->track()->title, QStringLiteral("Eins"));
    EXPECT_TRUE(a->isLoading());
    settle();
    EXPECT_EQ(ready, true);
    EXPECT_TRUE(whenReady);
    EXPECT_FALSE(a->isLoading());
    EXPECT_NEAR(a->duration(), 4.0, 1e-3);
    EXPECT_TRUE(a->state().waveform()) << "built by the load";

    EXPECT_LT(rms(render(0.2)), 1e-4) << "not playing: silence";
    EXPECT_NEAR(a->motion()->position(), 0.0, 1e-9);

    a->play();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_LT(rms(render(0.5)), 1e-3);  // the quiet half
    EXPECT_NEAR(a->motion()->position(), 0.5, 0.1);

    a->seek(3.0);
    EXPECT_NEAR(a->motion()->position(), 3.0, 1e-9);
    render(0.05);  // the jump crossfades in
    EXPECT_GT(rms(render(0.25)), 0.2);  // the tone
    EXPECT_NEAR(a->motion()->position(), 3.3, 0.1);

    a->pause();
    EXPECT_FALSE(a->isPlaying());
    render(0.05);
    EXPECT_LT(rms(render(0.1)), 1e-4);
}

TEST_F(DJDeckTest, PlayNeedsARunningEngineAndTheStreamingPreviewsConsent) {
    ASSERT_EQ(load(*a, test::waveTrack(path)), true);
    engine->stop();
    a->play();
    EXPECT_FALSE(a->isPlaying());

    engine->start();
    bool allowed = false;
    DeckServices gated;
    gated.playbackAllowed = [&allowed] { return allowed; };
    DJDeck deck(Side::a, work, clock, settings.deckSettings(), gated);
    deck.attach(rate, nullptr);
    deck.engineRunning = [] { return true; };
    deck.runInBackground = a->runInBackground;
    ASSERT_EQ(load(deck, test::waveTrack(path)), true);
    deck.play();
    EXPECT_FALSE(deck.isPlaying()) << "a streaming preview holds the audio";
    allowed = true;
    deck.play();
    EXPECT_TRUE(deck.isPlaying());
}

TEST_F(DJDeckTest, SeekStaysInsideTheTrack) {
    ASSERT_EQ(load(*a, test::waveTrack(path)), true);
    const struct {
        double request, expected;
    } cases[] = {{-5, 0}, {2.5, 2.5}, {99, 3.98}, {4.0, 3.98}};
    for (const auto& c : cases) {
        a->seek(c.request);
        EXPECT_NEAR(a->motion()->position(), c.expected, 1e-9) << c.request;
        render(0.01);
        EXPECT_NEAR(a->motion()->position(), c.expected, 1e-3) << c.request;
    }
    const double before = a->motion()->position();
    a->seek(std::nan(""));
    EXPECT_EQ(a->motion()->position(), before);
}

TEST_F(DJDeckTest, PlayingIntoTheEndStopsAndPlayStartsANewListeningFromZero) {
    ASSERT_EQ(load(*a, test::waveTrack(path)), true);
    a->seek(3.8);
    a->play();
    render(0.5);
    EXPECT_TRUE(a->hasEnded());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_NEAR(a->motion()->position(), a->duration(), 1e-9);
    EXPECT_DOUBLE_EQ(a->remainingTime(), 0.0);

    const QUuid listening = a->listeningSession;
    a->play();
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(a->hasEnded());
    EXPECT_NE(a->listeningSession, listening);
    render(0.2);
    EXPECT_NEAR(a->motion()->position(), 0.2, 0.1);

    // 0.06 s before the end is not the end yet.
    a->pause();
    a->seek(a->duration() - 0.06);
    a->play();
    EXPECT_NEAR(a->motion()->position(), a->duration() - 0.06, 1e-9);
}

TEST_F(DJDeckTest, FailedLoadsAnswerFalseOnceAndKeepTheTrack) {
    const QString text = dir.filePath(QStringLiteral("notes.wav"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not audio at all");
    file.close();
    const QString empty = dir.filePath(QStringLiteral("empty.wav"));
    ASSERT_TRUE(test::writeWave(empty, rate, 0, [](std::int64_t, int) { return 0.0; }));

    a->play();  // asked for while nothing is there
    EXPECT_EQ(load(*a, test::waveTrack(dir.filePath(QStringLiteral("missing.wav")))), false);
    EXPECT_EQ(a->loadError(), QStringLiteral("Audiodatei konnte nicht geöffnet werden. Bitte erneut laden."));
    EXPECT_FALSE(a->isLoading());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(a->track()) << "the DJ can load it again";
    EXPECT_EQ(load(*a, test::waveTrack(text)), false);
    EXPECT_TRUE(a->loadError());
    EXPECT_EQ(load(*a, test::waveTrack(empty)), false);
    EXPECT_EQ(a->loadError(), QStringLiteral("Die Audiodatei enthält keine lesbaren Audiodaten."));

    EXPECT_EQ(load(*a, test::waveTrack(path)), true);
    EXPECT_FALSE(a->loadError());
}

TEST_F(DJDeckTest, ANewerLoadAnswersTheOlderOneFalseAndDropsItsResults) {
    std::vector<std::pair<int, bool>> calls;
    bool firstReady = false;
    a->load(test::waveTrack(path), [&](bool ok) { calls.emplace_back(1, ok); }, [&] { firstReady = true; });
    EXPECT_EQ(a->loader().loadGeneration(), 1);
    a->load(test::waveTrack(path, QStringLiteral("Zwei")), [&](bool ok) { calls.emplace_back(2, ok); });
    EXPECT_EQ(a->loader().loadGeneration(), 2);
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}})) << "at once";
    settle();
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
    EXPECT_FALSE(firstReady);
    EXPECT_EQ(a->track()->title, QStringLiteral("Zwei"));
}

TEST_F(DJDeckTest, TheDecodeEndTellsTheDeckWithoutAnyPolling) {
    std::optional<bool> ready;
    a->load(test::waveTrack(path), [&](bool ok) { ready = ok; });
    ASSERT_FALSE(pending.empty());
    pending.front()();  // opens the file
    pending.pop_front();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(a->audio()) << "the core holds the buffers while decoding runs";
    EXPECT_TRUE(std::ranges::none_of(a->findChildren<QTimer*>(), &QTimer::isActive));
    EXPECT_FALSE(ready);
    settle();
    EXPECT_EQ(ready, true);
    EXPECT_NEAR(a->duration(), 4.0, 1e-3);
}

TEST_F(DJDeckTest, AudioIsFreedOnlyAfterTheRenderAppliedTheCommandThatReplacedIt) {
    ASSERT_EQ(load(*a, test::waveTrack(path)), true);
    render(0.01);
    std::weak_ptr<TrackAudio> first = a->audio();
    const QString other = dir.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(test::writeQuietThenTone(other, rate, 1.0, 0.5));

    a->load(test::waveTrack(other), {});
    EXPECT_GE(a->retiredCount(), 1u);
    a->tick(0.016);  // no render yet: the core may still read it
    EXPECT_FALSE(first.expired());
    render(0.01);
    a->tick(0.016);
    EXPECT_TRUE(first.expired());
    settle();
}

// A refused unload takes no serial and retires nothing: the audio stays the core's until a
// command that replaced it was accepted and applied.
TEST_F(DJDeckTest, ARefusedUnloadKeepsTheAudioForTheRender) {
    ASSERT_EQ(load(*a, test::waveTrack(path)), true);
    std::weak_ptr<TrackAudio> first = a->audio();
    while (a->send(DeckCommand::Kind::pause)) {
    }
    const std::uint64_t serial = a->serial();
    a->load(test::waveTrack(dir.filePath(QStringLiteral("missing.wav"))), {});
    EXPECT_EQ(a->serial(), serial);
    EXPECT_EQ(a->retiredCount(), 0u);
    EXPECT_FALSE(a->audio());
    render(0.01);
    a->tick(0.016);
    EXPECT_FALSE(first.expired()) << "still the core's: nothing accepted replaced it";
    settle();

    ASSERT_EQ(load(*a, test::waveTrack(path)), true);
    render(0.01);
    a->tick(0.016);
    EXPECT_TRUE(first.expired());
}

TEST_F(DJDeckTest, TheOtherDecksAudioIsSharedAndSurvivesItsRelease) {
    ASSERT_EQ(load(*a, test::waveTrack(path)), true);
    b->load(test::waveTrack(path));
    EXPECT_EQ(b->audio(), a->audio()) << "no second decode of the same file";
    settle();
    const auto shared = a->audio();
    a->load(test::waveTrack(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(shared->isCancelled());
    settle();

    // Loading the track a deck already holds reuses its audio and starts at 0 again.
    b->seek(2);
    const auto held = b->audio();
    b->load(test::waveTrack(path));
    EXPECT_EQ(b->audio(), held);
    EXPECT_EQ(b->motion()->position(), 0);
    settle();
}

TEST_F(DJDeckTest, AFirstLoadWritesTheAnalysisCacheAndTheNextOneReusesIt) {
    PlayerTrack track = test::waveTrack(path);
    ASSERT_EQ(load(*a, track), true);
    const auto entry = AnalysisCache::load(track.id, path);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->waveform.amplitude.size(), a->state().waveform()->amplitude.size());
    EXPECT_TRUE(entry->estimatedBPM || !entry->grid);
    const QString other = dir.filePath(QStringLiteral("other.wav"));
    ASSERT_TRUE(test::writeQuietThenTone(other, rate, 1.5, 0.5));
    ASSERT_EQ(load(*a, test::waveTrack(other)), true);

    // Loaded again: the cached waveform shows before decoding ends, and nothing is written.
    const QDateTime written = QFileInfo(AnalysisCache::cacheFile(track.id)).lastModified();
    b->load(track);
    ASSERT_EQ(pending.size(), 1u);
    pending.front()();  // opens the file
    pending.pop_front();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(pending.size(), 2u) << "decoding and the cache entry";
    pending[1]();  // the cache entry first
    pending.erase(pending.begin() + 1);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(b->state().waveform());
    EXPECT_EQ(b->state().waveform()->amplitude, entry->waveform.amplitude);
    EXPECT_TRUE(b->isLoading());
    settle();
    EXPECT_FALSE(b->isLoading());
    EXPECT_EQ(QFileInfo(AnalysisCache::cacheFile(track.id)).lastModified(), written);
}

TEST_F(DJDeckTest, LoudnessSetsTheGainTrim) {
    const struct {
        std::optional<double> loudness;
        bool match;
        double trim;
    } cases[] = {{-11, true, 1.0}, {-25, true, 1.6}, {0, true, 0.5}, {-14, true, std::pow(10.0, 3.0 / 20)},
                 {-25, false, 1.0}, {std::nullopt, true, 1.0}};
    for (const auto& c : cases) {
        prefer([&](DeckSettings& s) { s.autoGainMatch = c.match; });
        PlayerTrack track = test::waveTrack(path);
        track.analysis = AudioAnalysis{};
        track.analysis->loudness = c.loudness;
        a->load(track);
        EXPECT_NEAR(a->gainTrim, c.trim, 1e-9) << c.loudness.value_or(0) << c.match;
        EXPECT_NEAR(a->core()->parameters.gain.load(), 0.85 * c.trim, 1e-9) << "the engine's channel gain";
        settle();
    }
}

TEST_F(DJDeckTest, TheLoadRestoresTheTracksDJMemory) {
    PlayerTrack track = test::waveTrack(path);
    DJMemory memory;
    memory.cuePoint = 1.25;
    memory.hotCues[2] = 3.0;
    memory.hotCueNames[2] = QStringLiteral("Drop");
    memory.bpm = 120;
    memory.gridOffset = 0.1;
    memory.gridAnalysisVersion = 3;
    memory.introEnd = 1.5;
    track.memory = memory;
    a->load(track);
    EXPECT_EQ(a->state().cuePoint(), 1.25);
    EXPECT_EQ(a->state().hotCues()[2], 3.0);
    EXPECT_EQ(a->state().hotCueNames()[2], QStringLiteral("Drop"));
    EXPECT_EQ(a->bpm(), 120);
    EXPECT_TRUE(a->state().gridDetected());
    EXPECT_EQ(a->state().gridOffset(), 0.1);
    EXPECT_EQ(a->state().introEnd(), 1.5);
    EXPECT_EQ(a->loadedMemoryAccount, QStringLiteral("local"));
    settle();

    // An offset without any tempo restores no grid.
    memory.bpm.reset();
    track.memory = memory;
    track.id = QUuid::createUuid();
    a->load(track);
    EXPECT_FALSE(a->state().gridDetected());
    EXPECT_EQ(a->state().gridOffset(), 0);
    EXPECT_EQ(a->state().hotCues()[2], 3.0);
    settle();

    // The library's record for the account in force wins over the one the track carries.
    a->memorySource = [](const QUuid&) {
        DJMemory stored;
        stored.cuePoint = 0.5;
        return std::optional(stored);
    };
    a->memoryAccount = [] { return QStringLiteral("ada"); };
    prefer([](DeckSettings& s) { s.rememberCues = false; });
    a->load(track);
    EXPECT_EQ(a->state().cuePoint(), 0) << "nothing is restored";
    EXPECT_EQ(a->loadedMemoryAccount, QStringLiteral("ada"));
    prefer([](DeckSettings& s) { s.rememberCues = true; });
    a->load(track);
    EXPECT_EQ(a->state().cuePoint(), 0.5);
    settle();
}

TEST_F(DJDeckTest, AutomationsRampOnTheDecksClock) {
    ASSERT_EQ(load(*a, test::waveTrack(path)), true);
    a->addAutomation(DeckControls::Key::eqLow, -1, 2.0);
    clock.advance(500);
    a->tick(0.5);
    EXPECT_NEAR(a->controls()->eqLow(), -0.125, 1e-9);
    EXPECT_NEAR(a->core()->parameters.eqLow.load(), -0.125, 1e-9);
    clock.advance(3000);
    a->tick(3);
    EXPECT_DOUBLE_EQ(a->controls()->eqLow(), -1);
    EXPECT_TRUE(a->effects().automations().empty());
}

TEST_F(DJDeckTest, ATrackOfUnknownTempoGetsItsTempoAndGridFromTheLoad) {
    const QString clicks = dir.filePath(QStringLiteral("unknown-tempo.wav"));
    ASSERT_TRUE(test::writeClicks(clicks, rate, 20, 120, 0.25));
    ASSERT_EQ(load(*a, test::waveTrack(clicks)), true);
    ASSERT_TRUE(a->bpm());
    EXPECT_NEAR(*a->bpm(), 120, 0.5);
    EXPECT_TRUE(a->state().gridDetected());
    EXPECT_NEAR(std::fmod(a->state().gridOffset(), 0.5), 0.25, 0.01);
}

// Covers answered when the test says, each request in its order; a URL ending in "broken"
// answers no image. Backdrops come at once, the cover's size halved.
class DeckRefreshTest : public test::DeckFixture {
protected:
    void configure(DeckServices& s) override {
        s.cover = [this](const QUrl& url, std::function<void(QImage)> done) {
            covers.push_back({url, std::move(done)});
        };
        s.backdrop = [](const QImage& cover, std::function<void(QImage)> done) { done(cover.scaled(cover.size() / 2)); };
    }
    void answer(std::size_t request) {
        auto [url, done] = covers.at(request);
        if (url.toString().endsWith(u"broken"))
            return done({});
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(url.fileName().size() * 20, 0, 0));
        done(image);
    }
    PlayerTrack edited(const PlayerTrack& loaded, const char* cover) {
        PlayerTrack t;
        t.id = loaded.id;
        t.title = QStringLiteral("Neu");
        t.subtitle = QStringLiteral("Remix");
        if (cover)
            t.artworkURL = QUrl::fromLocalFile(QString::fromUtf8(cover));
        t.url = QUrl::fromLocalFile(QStringLiteral("/elsewhere.wav"));
        return t;
    }
    std::vector<std::pair<QUrl, std::function<void(QImage)>>> covers;
};

TEST_F(DeckRefreshTest, TheLoadedTrackTakesNewTagsAndOnlyTheCurrentCover) {
    const PlayerTrack song = clickTrack(120, 8);
    ASSERT_EQ(load(*a, song), true);
    ASSERT_EQ(load(*b, song), true);
    a->seek(2);
    a->play();
    const auto waveform = a->state().waveform();
    const double duration = a->duration();
    covers.clear();

    // Another track's edit changes nothing on either deck.
    a->refreshLoadedTrack(edited(clickTrack(100, 8, 0, QStringLiteral("other")), "/x.jpg"));
    EXPECT_EQ(a->track()->title, song.title);
    EXPECT_TRUE(covers.empty());

    // Both decks with the track take the tags; only the title, subtitle and cover change.
    for (DJDeck* deck : {a, b})
        deck->refreshLoadedTrack(edited(song, "/first.jpg"));
    ASSERT_EQ(covers.size(), 2u);
    answer(1);
    EXPECT_EQ(a->track()->title, u"Neu");
    EXPECT_EQ(a->track()->subtitle, u"Remix");
    EXPECT_EQ(a->track()->url, song.url);
    EXPECT_EQ(a->track()->memory, song.memory);
    EXPECT_FALSE(b->state().artwork().isNull());
    EXPECT_EQ(b->state().backdrop().size(), QSize(4, 4));
    EXPECT_TRUE(a->state().artwork().isNull()) << "deck A's cover is still on its way";

    // A second edit overtakes the first: the first cover, arriving late, is dropped.
    a->refreshLoadedTrack(edited(song, "/second-cover.jpg"));
    answer(2);
    const QImage second = a->state().artwork();
    EXPECT_FALSE(second.isNull());
    answer(0);
    EXPECT_EQ(a->state().artwork(), second);

    // A cover that cannot be read, or none at all, clears cover and backdrop.
    for (const char* cover : {"/broken", static_cast<const char*>(nullptr)}) {
        a->refreshLoadedTrack(edited(song, cover));
        if (cover)
            answer(covers.size() - 1);
        EXPECT_TRUE(a->state().artwork().isNull()) << (cover ? cover : "none");
        EXPECT_TRUE(a->state().backdrop().isNull()) << (cover ? cover : "none");
    }
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->state().waveform(), waveform);
    EXPECT_EQ(a->duration(), duration);
    EXPECT_EQ(a->bpm(), 120);

    // A new track loaded before the cover comes: the cover is dropped.
    b->refreshLoadedTrack(edited(song, "/late.jpg"));
    const std::size_t late = covers.size() - 1;
    ASSERT_EQ(load(*b, clickTrack(100, 8, 0, QStringLiteral("next"))), true);
    b->state().setArtwork({});
    answer(late);
    EXPECT_TRUE(b->state().artwork().isNull());
}

}  // namespace
}  // namespace marovelle
