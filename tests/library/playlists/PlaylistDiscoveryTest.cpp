#include <gtest/gtest.h>

#include "library/playlists/PlaylistDiscovery.h"

namespace marovelle {
namespace {

Job track(const QString& name, std::optional<double> bpm, std::optional<int> key = {}) {
    Job j = Job::make(QStringLiteral("/music/") + name, name);
    j.state = Job::State::done;
    j.outputPath = j.url;
    if (bpm || key) {
        j.analysis = AudioAnalysis{};
        j.analysis->bpm = bpm;
        if (key)
            j.analysis->key = *key;
    }
    return j;
}

std::vector<QString> titles(const std::vector<PlaylistDiscovery::Match>& matches) {
    std::vector<QString> out;
    for (const auto& m : matches)
        out.push_back(m.job.title);
    return out;
}

TEST(PlaylistDiscoveryTest, TempoWindowAndHalfTime) {
    const std::vector<Job> playlist{track(QStringLiteral("ref.mp3"), 128, 0)};
    const std::vector<Job> library{track(QStringLiteral("64.mp3"), 64),   track(QStringLiteral("256.mp3"), 256),
                                   track(QStringLiteral("135.mp3"), 135), track(QStringLiteral("136.mp3"), 136),
                                   track(QStringLiteral("none.mp3"), {}), track(QStringLiteral("zero.mp3"), 0)};
    const auto matches = PlaylistDiscovery::matches(playlist, library, 10);
    ASSERT_EQ(titles(matches), (std::vector<QString>{"64.mp3", "256.mp3", "135.mp3"}));
    EXPECT_TRUE(matches[0].halfTime);
    EXPECT_TRUE(matches[1].halfTime);
    EXPECT_FALSE(matches[2].halfTime);
    EXPECT_EQ(matches[0].tempoDifference, 0.0);
    EXPECT_NEAR(*matches[2].tempoDifference, 0.0547, 1e-3);
    EXPECT_EQ(matches[0].label(), u"Halbes / doppeltes Tempo");
    EXPECT_EQ(matches[2].label(), u"Ähnliches Tempo");
}

TEST(PlaylistDiscoveryTest, HarmonicFirstThenCloserTempo) {
    const std::vector<Job> playlist{track(QStringLiteral("ref.mp3"), 100, 0)};  // C major, 8B
    const std::vector<Job> library{track(QStringLiteral("exact.mp3"), 100, 1), track(QStringLiteral("fifth.mp3"), 105, 7)};
    const auto matches = PlaylistDiscovery::matches(playlist, library, 10);
    ASSERT_EQ(titles(matches), (std::vector<QString>{"fifth.mp3", "exact.mp3"}));
    EXPECT_EQ(matches[0].label(), u"Tempo & Tonart passen");
}

TEST(PlaylistDiscoveryTest, WithoutReferenceTempoLibraryOrderAndExclusions) {
    Job inPlaylist = track(QStringLiteral("in.mp3"), 120);
    Job sameFile = track(QStringLiteral("other.mp3"), {});
    sameFile.outputPath = inPlaylist.outputPath;
    Job first = track(QStringLiteral("a.MP3"), {});
    Job twin = track(QStringLiteral("b.mp3"), {});
    twin.outputPath = first.outputPath;
    Job noExtension = track(QStringLiteral("c"), {});
    Job unplayable = track(QStringLiteral("d.ogg"), {});
    Job missing = track(QStringLiteral("e.mp3"), {});
    missing.fileMissing = true;
    Job last = track(QStringLiteral("f.flac"), {});
    const std::vector<Job> playlist{inPlaylist, track(QStringLiteral("untimed.mp3"), {})};
    const std::vector<Job> library{inPlaylist, sameFile, first, twin, noExtension, unplayable, missing, last};

    const auto matches = PlaylistDiscovery::matches(playlist, library, 10);
    ASSERT_EQ(titles(matches), (std::vector<QString>{"a.MP3", "f.flac"}));
    EXPECT_EQ(matches[0].label(), u"Aus deiner Bibliothek");
    EXPECT_EQ(PlaylistDiscovery::matches({}, library, 1).size(), 1u);
    EXPECT_TRUE(PlaylistDiscovery::matches({}, library, -1).empty());
    EXPECT_TRUE(PlaylistDiscovery::matches(playlist, {}, 6).empty());
}

}  // namespace
}  // namespace marovelle
