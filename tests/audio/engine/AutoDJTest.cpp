// The Auto-DJ on the real decks and render graph, heard through the engine's offline render.
#include "audio/engine/AutoDJ.h"

#include "audio/deck/DeckFixture.h"
#include "audio/deck/DeckMotion.h"
#include "audio/engine/MixControls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace marovelle {
namespace {

class AutoDJTest : public test::DeckFixture {
protected:
    void TearDown() override {
        for (const char* key : {"autoDJStyle", "autoDJBars", "autoDJTempoMeet", "autoDJHarmonic"})
            stored::userDefaults().remove(QString::fromLatin1(key));
        DeckFixture::TearDown();
    }

    // Renders in display frames; the Auto-DJ's loads run as they are asked for.
    std::vector<float> run(double seconds, const std::function<void()>& afterFrame = {}) {
        std::vector<float> out;
        const int frame = rate / 100;
        for (int done = 0; done < std::lround(seconds * rate); done += frame) {
            const auto block = engine->renderOffline(frame);
            out.insert(out.end(), block.begin(), block.end());
            clock.advance(10);
            engine->tick();
            settle();
            if (afterFrame)
                afterFrame();
        }
        return out;
    }

    static QStringList queuedTitles(const AutoDJ& dj) {
        QStringList out;
        for (const PlayerTrack& t : dj.upNext())
            out << t.title;
        return out;
    }

    // Frames where a click begins, closer together than `gap` counting as one.
    static std::vector<std::int64_t> onsets(const std::vector<float>& out, std::int64_t from, std::int64_t to) {
        std::vector<std::int64_t> found;
        std::int64_t last = -1'000'000;
        for (std::int64_t f = from; f < to && std::size_t(2 * f) < out.size(); ++f)
            if (std::abs(out[std::size_t(2 * f)]) > 0.2f) {
                if (f - last > 40)
                    found.push_back(f);
                last = f;
            }
        return found;
    }
};

TEST_F(AutoDJTest, TwoTempiMeetTheBeatsLineUpThroughABlendAndTheOutgoingDeckEndsSilent) {
    // Plain resampling keeps the clicks sharp while the tempo moves.
    a->setKeyLock(false);
    b->setKeyLock(false);
    const PlayerTrack first = clickTrack(120, 36, 0, QStringLiteral("first"));
    const PlayerTrack second = clickTrack(126, 36, 0, QStringLiteral("second"));
    AutoDJ& dj = *engine->autoDJ();
    dj.setStyle(TransitionStyle::blend);
    dj.setBars(4);
    dj.repeatAll = false;
    int crossfades = 0;
    QStringList onAir;
    dj.creditCrossfade = [&] { ++crossfades; };
    dj.onTrackChange = [&](const PlayerTrack& t) { onAir << t.title; };
    dj.play({first, second}, 0, QStringLiteral("Test"));
    settle();
    ASSERT_TRUE(a->isPlaying());

    std::optional<std::int64_t> began, started, finished;
    double worstTempoGap = 0;
    std::int64_t frames = 0;
    const auto out = run(40, [&] {
        frames += rate / 100;
        if (!began && dj.status().state == AutoDJ::State::transitioning)
            began = frames;
        if (began && !started && dj.clock()->progress() > 0)
            started = frames;
        if (began && !finished) {
            if (dj.status().state == AutoDJ::State::playing)
                finished = frames;
            else if (a->effectiveBPM() && b->effectiveBPM() && b->isPlaying())
                worstTempoGap = std::max(worstTempoGap, std::abs(*a->effectiveBPM() - *b->effectiveBPM()));
        }
    });
    ASSERT_TRUE(began) << "no transition began";
    ASSERT_TRUE(finished) << "the transition did not finish";
    EXPECT_EQ(dj.activeSide(), Side::b);
    EXPECT_EQ(dj.history().size(), 1u);
    EXPECT_EQ(crossfades, 1);
    EXPECT_EQ(onAir, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    ASSERT_TRUE(started);
    // The incoming deck starts early enough to meet the phrase line, then the fade runs its length.
    EXPECT_LE(double(*started - *began) / rate, 8.1);
    EXPECT_NEAR(double(*finished - *started) / rate, 8.0, 0.1) << "16 beats at 120 BPM";
    EXPECT_LT(worstTempoGap, 0.05) << "the tempi met";

    // Through the whole mix every beat is one click: the decks' clicks lie within 5 ms.
    const auto heard = onsets(out, *began, *finished);
    ASSERT_GT(heard.size(), 10u);
    for (std::size_t i = 1; i < heard.size(); ++i) {
        const std::int64_t gap = heard[i] - heard[i - 1];
        EXPECT_TRUE(gap <= std::int64_t(0.005 * rate) || gap > std::int64_t(0.4 * rate))
            << "clicks " << gap << " frames apart at " << heard[i];
    }

    // The outgoing deck stopped; what remains is the incoming one alone.
    EXPECT_FALSE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    EXPECT_EQ(engine->mix()->crossfader(), 1);
    std::vector<float> l(512), r(512);
    a->core()->renderBlock(l.data(), r.data(), 512, 0);
    EXPECT_EQ(*std::max_element(l.begin(), l.end()), 0.0f);
    EXPECT_EQ(*std::min_element(l.begin(), l.end()), 0.0f);
}

TEST_F(AutoDJTest, PlayingAListWrapsTheQueueRoundItAndACutIsPlannedOnItsOwnFourBeats) {
    const std::vector<PlayerTrack> list = {clickTrack(120, 20, 0, QStringLiteral("A")), clickTrack(122, 20, 0, QStringLiteral("B")),
                                           clickTrack(124, 20, 0, QStringLiteral("C"))};
    AutoDJ& dj = *engine->autoDJ();
    const auto names = [&] { return queuedTitles(dj); };
    const struct {
        int index;
        bool repeat;
        const char* playing;
        QStringList queued;
    } cases[] = {{1, true, "B", {"C", "A"}}, {1, false, "B", {"C"}}, {5, true, "C", {"A", "B"}}, {-2, false, "A", {"B", "C"}}};
    for (const auto& c : cases) {
        dj.repeatAll = c.repeat;
        dj.play(list, c.index, QStringLiteral("Liste"));
        settle();
        EXPECT_EQ(dj.current()->title, QString::fromLatin1(c.playing)) << c.index;
        EXPECT_EQ(names(), c.queued) << c.index;
        EXPECT_EQ(dj.activeSide(), Side::a);
        EXPECT_EQ(engine->mix()->crossfader(), -1);
    }

    dj.setStyle(TransitionStyle::cut);
    dj.setBars(8);
    run(0.1);
    ASSERT_TRUE(dj.plan() && dj.plan()->ready);
    EXPECT_EQ(dj.plannedBeats(), std::optional(4.0));
    EXPECT_FALSE(dj.plannedByMarks());
    EXPECT_GE(dj.plan()->startPosition, a->motion()->position());
    EXPECT_TRUE(dj.clock()->secondsToTransition().has_value());

    dj.stop();
    EXPECT_FALSE(dj.plan());
    EXPECT_EQ(dj.status().state, AutoDJ::State::idle);
    EXPECT_EQ(dj.clock()->secondsToTransition(), std::nullopt);
    EXPECT_TRUE(a->isPlaying()) << "the decks play on";
}

TEST_F(AutoDJTest, QueueOperationsPinTheNextTrackAndSortHarmonically) {
    // Keys: C major 0, D major 2, F# major 6, G major 7.
    const auto keyed = [&](const char* name, int key) {
        PlayerTrack t = clickTrack(124, 20, 0, QString::fromLatin1(name));
        t.analysis->key = key;
        return t;
    };
    const std::vector<PlayerTrack> list = {keyed("A", 0), keyed("B", 6), keyed("C", 7), keyed("D", 2)};
    AutoDJ& dj = *engine->autoDJ();
    const auto names = [&] { return queuedTitles(dj); };
    dj.repeatAll = false;
    dj.play(list, 0, QStringLiteral("Liste"));
    settle();

    dj.queueNext(list[0]);  // playing and not queued
    EXPECT_EQ(names(), (QStringList{"B", "C", "D"}));
    dj.queueNext(list[3]);
    EXPECT_EQ(names(), (QStringList{"D", "B", "C"}));
    EXPECT_EQ(dj.requestedNextID(), list[3].id);
    dj.move(list[1].id, QUuid::createUuid());  // before nothing queued: last
    EXPECT_EQ(names(), (QStringList{"D", "C", "B"}));
    dj.move(list[1].id, list[3].id);
    EXPECT_EQ(names(), (QStringList{"B", "D", "C"}));
    EXPECT_EQ(dj.requestedNextID(), list[1].id);
    EXPECT_FALSE(dj.mixNow(QUuid::createUuid()));
    EXPECT_EQ(names(), (QStringList{"B", "D", "C"}));

    // From C major: G (a fifth up), then D (a fifth up from G), then F#.
    dj.sortHarmonically();
    EXPECT_EQ(names(), (QStringList{"C", "D", "B"}));
    EXPECT_EQ(dj.requestedNextID(), list[2].id);

    dj.shuffleQueue();
    EXPECT_EQ(names().size(), 3);
    EXPECT_EQ(dj.requestedNextID(), dj.upNext().front().id);
}

TEST_F(AutoDJTest, TheHarmonicPickLooksAtTheFirstTwelveOnly) {
    const auto keyed = [&](int n, int key) {
        PlayerTrack t = clickTrack(124, 20, 0, QString::number(n));
        t.analysis->key = key;
        return t;
    };
    const struct {
        int goodAt;    // the one track in C major among F# major ones
        int expected;  // the track the plan is for
    } cases[] = {{3, 3}, {13, 1}};
    for (const auto& c : cases) {
        std::vector<PlayerTrack> list{keyed(0, 0)};
        for (int n = 1; n <= 13; ++n)
            list.push_back(keyed(n, n == c.goodAt ? 0 : 6));
        AutoDJ& dj = *engine->autoDJ();
        dj.repeatAll = false;
        dj.setHarmonicOrder(true);
        dj.play(list, 0, QStringLiteral("Liste"));
        settle();
        run(0.05);
        ASSERT_TRUE(dj.plan()) << c.goodAt;
        EXPECT_EQ(dj.plan()->track.title, QString::number(c.expected)) << c.goodAt;
        dj.stop();
    }
}

TEST_F(AutoDJTest, TakingOverKeepsTheLouderPlayingDeckOnAir) {
    AutoDJ& dj = *engine->autoDJ();
    a->load(clickTrack(124, 20, 0, QStringLiteral("A")));
    b->load(clickTrack(124, 20, 0, QStringLiteral("B")));
    settle();
    const PlayerTrack queued = clickTrack(124, 20, 0, QStringLiteral("Q"));
    const struct {
        bool playA, playB;
        double crossfader;
        Side active;
    } cases[] = {{false, true, 0, Side::b}, {true, true, -1, Side::a}, {true, true, 1, Side::b}, {false, false, 0, Side::a}};
    for (const auto& c : cases) {
        c.playA ? a->play() : a->pause();
        c.playB ? b->play() : b->pause();
        engine->mix()->setCrossfader(c.crossfader);
        dj.start({queued}, QStringLiteral("Liste"), true);
        EXPECT_EQ(dj.activeSide(), c.active) << c.playA << c.playB << c.crossfader;
        EXPECT_EQ(dj.upNext().size(), 1u);
        EXPECT_EQ(dj.status().state, AutoDJ::State::playing);
    }
    // Left paused, the active deck stays paused unless asked to play.
    EXPECT_FALSE(a->isPlaying());
    dj.start({queued}, QStringLiteral("Liste"), false);
    EXPECT_TRUE(a->isPlaying());
}

TEST(AutoDJStatic, MatchScoresFromKeysAndTempi) {
    const std::optional<int> none;
    const struct {
        std::optional<double> refTempo;
        std::optional<int> refKey;
        std::optional<double> tempo;
        std::optional<int> key;
        double score;
    } cases[] = {
        {124, 0, 124, 0, 1.0},        {124, 0, 124, 7, 0.9725},  {124, 7, 124, 0, 0.9175},
        {124, 0, 124, 21, 0.9175},    {124, 0, 124, 16, 0.6865}, {124, 0, 124, 2, 0.648},
        {124, 0, 124, 6, 0.505},      {124, none, 62, none, 0.725}, {124, 0, 140, 0, 0.55},
        {std::nullopt, none, std::nullopt, none, 0.5}, {0, 0, 124, 0, 0.775},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(AutoDJ::matchScore(c.refTempo, c.refKey, c.tempo, c.key), c.score, 1e-9)
            << c.refKey.value_or(-1) << " → " << c.key.value_or(-1);
    EXPECT_NEAR(AutoDJ::matchScore(124, 0, 128, 0), 0.55 + 0.45 * (1 - (128.0 / 124 - 1) / 0.08), 1e-9);
}

TEST(AutoDJStatic, TheEasingIsSymmetricAndStylesKeepTheirRawValues) {
    const struct {
        double x, e;
    } cases[] = {{0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(AutoDJ::ease(c.x), c.e) << c.x;
    EXPECT_EQ(transitionstyle::fromRaw(QStringLiteral("bassSwap")), TransitionStyle::bassSwap);
    EXPECT_EQ(transitionstyle::fromRaw(QStringLiteral("Blend")), std::nullopt);
    for (const TransitionStyle style : transitionstyle::allCases)
        EXPECT_EQ(transitionstyle::fromRaw(transitionstyle::rawValue(style)), style);
    EXPECT_EQ(transitionstyle::title(TransitionStyle::backspin), QStringLiteral("Backspin"));
}

} // namespace
} // namespace marovelle
