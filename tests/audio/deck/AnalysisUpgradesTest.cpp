// Outdated analysis files found while preparation had to wait: remembered for both decks and
// rewritten when DJ mode ends, as far as the performance governor lets them.
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

#include "DeckFixture.h"
#include "audio/deck/AnalysisCache.h"
#include "audio/deck/AnalysisUpgrades.h"

namespace marovelle {
namespace {

using Stance = AnalysisUpgrades::Stance;

class AnalysisUpgradesTest : public test::DeckFixture {
protected:
    void configure(DeckServices& s) override {
        s.upgrades = &upgrades;
        s.allowsPreparation = [this] { return preparationAllowed; };
    }

    // A track whose cache file is of version 2 (the old band split), with a grid of its time.
    PlayerTrack legacyTrack(const QString& name) {
        const QString path = dir.filePath(name + QStringLiteral(".wav"));
        EXPECT_TRUE(test::writeClicks(path, rate, 4, 120));
        PlayerTrack track = test::waveTrack(path, name);
        AnalysisCache::Entry entry;
        entry.waveform = Waveform{QUuid::createUuid(), {0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {}};
        entry.estimatedBPM = 120;
        entry.grid = BeatGrid::Result{.firstBeat = 0, .bpm = 120, .confidence = 1, .downbeatConfidence = 0};
        entry.gridInputBPM = 120;
        QByteArray bytes = AnalysisCache::encode(entry, *AnalysisCache::fileIdentity(path));
        const std::uint32_t version = 2;
        std::memcpy(bytes.data() + 4, &version, 4);
        bytes.remove(68, 8);  // version 2 knew no downbeat confidence
        QFile file(AnalysisCache::cacheFile(track.id));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return track;
    }

    bool isLegacy(const PlayerTrack& track) {
        const auto entry = AnalysisCache::load(track.id, track.url.toLocalFile());
        EXPECT_TRUE(entry);
        return entry && entry->legacyBands;
    }

    AnalysisUpgrades upgrades{work};
    bool preparationAllowed = false;
};

TEST_F(AnalysisUpgradesTest, ALoadRemembersTheFileOnceAndTheEndOfDJModeRewritesIt) {
    const PlayerTrack old = legacyTrack(QStringLiteral("old"));
    ASSERT_TRUE(isLegacy(old));
    ASSERT_EQ(load(*a, old), true);
    ASSERT_EQ(load(*b, old), true);
    ASSERT_EQ(upgrades.pending().size(), 1u) << "one entry for the file on both decks";
    EXPECT_TRUE(isLegacy(old)) << "not while preparation has to wait";

    QSignalSpy drained(&upgrades, &AnalysisUpgrades::drained);
    a->drainPendingURLs();
    EXPECT_TRUE(upgrades.pending().empty());
    QTRY_COMPARE_WITH_TIMEOUT(drained.count(), 1, 10000);
    EXPECT_FALSE(isLegacy(old));
    const auto entry = AnalysisCache::load(old.id, old.url.toLocalFile());
    EXPECT_EQ(entry->estimatedBPM, 120) << "the tempo is kept";
    EXPECT_FALSE(entry->legacyGrid) << "an old grid is not written again";

    // Allowed to prepare, the load rewrites the file itself.
    const PlayerTrack other = legacyTrack(QStringLiteral("other"));
    preparationAllowed = true;
    ASSERT_EQ(load(*a, other), true);
    EXPECT_TRUE(upgrades.pending().empty());
    EXPECT_FALSE(isLegacy(other));
}

TEST_F(AnalysisUpgradesTest, TheTableIsBoundedAndTheGovernorCanEmptyItUnused) {
    for (int i = 0; i <= AnalysisUpgrades::capacity; ++i)
        upgrades.remember(QUuid::createUuid(), QStringLiteral("/music/%1.mp3").arg(i));
    EXPECT_EQ(int(upgrades.pending().size()), AnalysisUpgrades::capacity);

    // Critical, or protective during a live performance: nothing is rewritten, nothing kept.
    const struct {
        Stance stance;
        bool live;
    } refusals[] = {{Stance::critical, false}, {Stance::protective, true}};
    for (const auto& c : refusals) {
        const PlayerTrack old = legacyTrack(QStringLiteral("refused"));
        upgrades.remember(old.id, old.url.toLocalFile());
        upgrades.stance = [&] { return c.stance; };
        upgrades.live = [&] { return c.live; };
        QSignalSpy drained(&upgrades, &AnalysisUpgrades::drained);
        upgrades.drain();
        EXPECT_EQ(drained.count(), 1) << "ended at once";
        EXPECT_TRUE(upgrades.pending().empty());
        QTest::qWait(0);
        EXPECT_TRUE(isLegacy(old));
    }
}

}  // namespace
}  // namespace marovelle
