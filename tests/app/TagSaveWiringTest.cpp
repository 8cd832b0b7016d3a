#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

#include "app/MarovelleApp.h"
#include "audio/deck/AnalysisCache.h"
#include "library/store/Mp3Tracks.h"

using namespace marovelle;

namespace {

AnalysisCache::Entry sampleEntry(float level) {
    AnalysisCache::Entry entry;
    entry.waveform.amplitude = {level, 0.5f, 1.0f, 0.25f};
    entry.waveform.low = {0.2f, 0.4f, 0.6f, 0.8f};
    entry.waveform.mid = {0.4f, 0.4f, 0.2f, 0.2f};
    entry.waveform.high = {0.4f, 0.2f, 0.2f, 0.0f};
    entry.estimatedBPM = 124.0;
    entry.grid = BeatGrid::Result{.firstBeat = 0.25, .bpm = 124.0, .confidence = 0.9, .downbeatConfidence = 0.5};
    entry.gridInputBPM = 124.0;
    return entry;
}

// Same content; a decoded waveform gets a fresh id.
void expectSameAnalysis(const std::optional<AnalysisCache::Entry>& found, const AnalysisCache::Entry& expected,
                        const char* what) {
    ASSERT_TRUE(found) << what;
    EXPECT_EQ(found->waveform.amplitude, AnalysisCache::decode(AnalysisCache::encode(expected, {}), {})->waveform.amplitude)
        << what;
    EXPECT_EQ(found->grid, expected.grid) << what;
    EXPECT_EQ(found->estimatedBPM, expected.estimatedBPM) << what;
    EXPECT_FALSE(found->legacyBands) << what;
}

// A cache file of version 2 (old band split, no downbeat field) for the file as it is now.
void storeLegacy(const QUuid& track, const QString& file) {
    QByteArray bytes = AnalysisCache::encode(sampleEntry(0.1f), *AnalysisCache::fileIdentity(file));
    const std::uint32_t two = 2;
    std::memcpy(bytes.data() + 4, &two, sizeof two);
    bytes.remove(68, 8);
    QFile out(AnalysisCache::cacheFile(track));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

}  // namespace

TEST(TagSaveWiring, TheAnalysisOfEveryTrackOfTheFileIsFoundForTheRewrittenFile) {
    MarovelleApp app;
    LibraryManager& store = app.manager();
    const QString folder = QDir(AppSettings::dataFolder()).filePath(QStringLiteral("tag-save-wiring"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    Job a = test::mp3Track(folder, QStringLiteral("A.mp3"), test::mp3Bytes("A"));
    Job twin = Job::make(*a.outputPath, QStringLiteral("Twin"));
    twin.state = Job::State::done;
    twin.outputPath = a.outputPath;
    Job old = test::mp3Track(folder, QStringLiteral("Old.mp3"), test::mp3Bytes("Old"));
    store.setJobs({a, twin, old});

    const QString file = *a.outputPath;
    const auto before = AnalysisCache::fileIdentity(file);
    AnalysisCache::store(sampleEntry(0.75f), a.id, file);
    AnalysisCache::store(sampleEntry(0.3f), twin.id, file);
    ASSERT_TRUE(AnalysisCache::load(a.id, file));
    storeLegacy(old.id, *old.outputPath);
    ASSERT_TRUE(AnalysisCache::load(old.id, *old.outputPath)->legacyBands);

    const auto save = [&store](const Job& track, const QString& title) {
        std::optional<LibraryManager::TagSaveResult> result;
        const TrackTagValues values = mp3::values({{&TrackTagValues::title, title},
                                                   {&TrackTagValues::comment, QStringLiteral("länger als vorher")}});
        store.saveTags(track.id, MP3Tags::read(*track.outputPath).value(), values, std::nullopt, false,
                       [&result](LibraryManager::TagSaveResult r) { result = std::move(r); });
        EXPECT_TRUE(test::waitFor([&] { return result.has_value(); }));
        ASSERT_TRUE(result && *result) << (result ? result->error().message.toStdString() : "no answer");
    };
    save(a, QStringLiteral("Neuer Titel"));

    // The rewrite changed what the cache is keyed by; the entries follow it.
    ASSERT_NE(AnalysisCache::fileIdentity(file), before);
    expectSameAnalysis(AnalysisCache::load(a.id, file), sampleEntry(0.75f), "edited track");
    expectSameAnalysis(AnalysisCache::load(twin.id, file), sampleEntry(0.3f), "track of the same file");

    // An entry of the old band split is not passed off as current: the track analyses anew.
    save(old, QStringLiteral("Alt"));
    EXPECT_EQ(AnalysisCache::load(old.id, *old.outputPath), std::nullopt);

    // No stem service yet: nothing claims files or moves stem folders.
    EXPECT_FALSE(store.tagSaveServices().beginTagEditing);
    EXPECT_FALSE(store.tagSaveServices().stemFolders);
}
