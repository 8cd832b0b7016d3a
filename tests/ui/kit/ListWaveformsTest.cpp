#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

#include "platform/work/BackgroundWork.h"
#include "ui/kit/tracktable/TrackListWaveformImages.h"
#include "ui/kit/tracktable/TrackListWaveforms.h"

using namespace marovelle;

namespace {

Waveform wave(size_t points, float level = 0.5f) {
    Waveform w;
    w.id = QUuid::createUuid();
    w.amplitude.assign(points, level);
    w.low.assign(points, 0.5f);
    w.mid.assign(points, 0.3f);
    w.high.assign(points, 0.2f);
    return w;
}

// A loader that counts its reads; tracks named in `missing` have no analysis.
struct CountingLoader {
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QSet<QUuid>> missing = std::make_shared<QSet<QUuid>>();
    TrackListWaveforms::Loader loader() const {
        return [reads = reads, missing = missing](const QUuid& id, const QString&) -> std::optional<Waveform> {
            ++*reads;
            if (missing->contains(id))
                return std::nullopt;
            return wave(2000);
        };
    }
};

}  // namespace

TEST(TrackListWaveforms, OneLoadPerTrackAndFileAnsweredFromTheCache) {
    BackgroundWork work;
    CountingLoader counting;
    TrackListWaveforms waveforms(work, counting.loader());
    const QUuid track = QUuid::createUuid();
    QStringList answered;
    waveforms.request(track, QStringLiteral("/a.mp3"), [&](TrackListWaveforms::Shared w) {
        answered << QStringLiteral("first:%1").arg(w ? int(w->amplitude.size()) : 0);
    });
    waveforms.request(track, QStringLiteral("/a.mp3"), [&](TrackListWaveforms::Shared) { answered << QStringLiteral("second"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (QStringList{QStringLiteral("first:512"), QStringLiteral("second")}));
    EXPECT_EQ(*counting.reads, 1);

    bool inside = false;
    waveforms.request(track, QStringLiteral("/a.mp3"), [&](TrackListWaveforms::Shared w) { inside = w != nullptr; });
    EXPECT_TRUE(inside);  // a hit answers before the request returns

    // No analysis: answered "none", and that is cached too, until the analysis is stored.
    const QUuid bare = QUuid::createUuid();
    counting.missing->insert(bare);
    int none = 0;
    for (int i = 0; i < 2; ++i) {
        waveforms.request(bare, QStringLiteral("/b.mp3"), [&](TrackListWaveforms::Shared w) { none += w ? 0 : 1; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return none == i + 1; }));
    }
    EXPECT_EQ(*counting.reads, 2);

    // A stored analysis drops the track's answers for every file, and says so once.
    waveforms.request(bare, QStringLiteral("/c.mp3"), [&](TrackListWaveforms::Shared) { ++none; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return none == 3; }));
    QSignalSpy changed(&waveforms, &TrackListWaveforms::changed);
    waveforms.analysisStored(bare);
    EXPECT_EQ(changed.count(), 1);
    const int reads = *counting.reads;
    waveforms.request(bare, QStringLiteral("/b.mp3"), [](TrackListWaveforms::Shared) {});
    waveforms.request(track, QStringLiteral("/a.mp3"), [](TrackListWaveforms::Shared) {});  // other track: cached
    ASSERT_TRUE(QTest::qWaitFor([&] { return *counting.reads == reads + 1; }));
    waveforms.analysisStored(QUuid());  // not a track
    EXPECT_EQ(changed.count(), 1);
    work.shutdown();
}

TEST(TrackListWaveforms, AStoreDuringALoadDeliversAFreshLoadAndTheOldestAnswerLeavesFirst) {
    BackgroundWork work;
    CountingLoader counting;
    TrackListWaveforms waveforms(work, counting.loader());
    const QUuid track = QUuid::createUuid();
    TrackListWaveforms::Shared got;
    waveforms.request(track, QStringLiteral("/a.mp3"), [&](TrackListWaveforms::Shared w) { got = w; });
    waveforms.analysisStored(track);  // while the first load runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return got != nullptr; }));
    EXPECT_EQ(*counting.reads, 2);

    // 401 keys: the first stored is gone even though it was asked for a moment ago.
    int answered = 0;
    const QUuid first = QUuid::createUuid();
    waveforms.request(first, QStringLiteral("/x"), [&](TrackListWaveforms::Shared) { ++answered; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 1; }));
    for (int i = 0; i < TrackListWaveforms::capacity; ++i)
        waveforms.request(QUuid::createUuid(), QStringLiteral("/x"), [&](TrackListWaveforms::Shared) { ++answered; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == TrackListWaveforms::capacity + 1; }, 20000));
    const int reads = *counting.reads;
    bool hit = false;
    waveforms.request(first, QStringLiteral("/x"), [&](TrackListWaveforms::Shared) { hit = true; });
    EXPECT_FALSE(hit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hit; }));
    EXPECT_EQ(*counting.reads, reads + 1);
    work.shutdown();
}

TEST(TrackListWaveformImages, BitmapsBySizeAndScale) {
    struct Case {
        const char* name;
        size_t points;
        double width, height, scale;
        bool drawn;
    };
    const Case cases[] = {{"1 point high at scale 2", 512, 100, 1, 2, false},
                          {"1.5 points high at scale 2", 512, 100, 1.5, 2, true},
                          {"one amplitude point", 1, 100, 20, 1, false},
                          {"two points", 2, 100, 20, 1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(TrackListWaveformImages::render(wave(c.points), c.width, c.height, c.scale).has_value(), c.drawn) << c.name;

    // 512 points over 800 pixel columns: no column left empty.
    const auto image = TrackListWaveformImages::render(wave(512), 400, 20, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 800);
    for (int x = 0; x < image->width(); ++x)
        ASSERT_GT(qAlpha(image->pixel(x, image->height() / 2)), 0) << x;

    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(TrackListWaveformImages::key(id, 120.2, 22, 2), TrackListWaveformImages::key(id, 120.9, 22, 2));
    EXPECT_NE(TrackListWaveformImages::key(id, 120, 22, 1), TrackListWaveformImages::key(id, 120, 22, 2));
    EXPECT_TRUE(TrackListWaveformImages::key(id, 120.6, 22, 2).endsWith(u"|120|22|2"));
    EXPECT_EQ(TrackListWaveformImages::key(id, 1, 1, 1).left(36), id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(TrackListWaveformImages, SharedAndEvictedOldestFirst) {
    BackgroundWork work;
    TrackListWaveformImages images(work);
    QObject context;
    const auto first = std::make_shared<const Waveform>(wave(512));
    QImage drawn;
    images.image(first, 120.2, 22, 2, &context, [&](const QImage& image) { drawn = image; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn.isNull(); }));
    QImage again;
    images.image(first, 120.9, 22, 2, &context, [&](const QImage& image) { again = image; });
    EXPECT_EQ(again.cacheKey(), drawn.cacheKey());  // the same bitmap, inside the call

    int done = 0;
    for (int i = 0; i < TrackListWaveformImages::capacity; ++i)
        images.image(std::make_shared<const Waveform>(wave(64)), 20, 10, 1, &context, [&](const QImage&) { ++done; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == TrackListWaveformImages::capacity; }));
    EXPECT_TRUE(images.cachedImage(*first, 120, 22, 2).isNull());
    work.shutdown();
}
