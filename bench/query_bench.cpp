// The track query language over a generated library of 100,000 tracks: ten typical
// searches, each timed as one full pass (parse and test every track, on all cores and on
// one), so that the median and the worst pass can be read per query. Then the smart-playlist index: a full rebuild
// of 50 smart playlists over the same library, and the re-keying when only an unfinished
// import moved.

#include <benchmark/benchmark.h>

#include "RandomSource.h"

#include <QCoreApplication>

#include <algorithm>
#include <random>

#include "library/model/SmartPlaylist.h"
#include "library/playlists/SmartPlaylistIndex.h"
#include "library/playlists/TrackQuery.h"

using namespace marovelle;

namespace {

constexpr int kTracks = 100000;
constexpr int kSmartPlaylists = 50;
const Date kNow = Date(790'000'000);

using Generator = bench::RandomSource;

std::vector<Job> makeLibrary() {
    static const char* const genres[] = {"House", "Deep House", "Techno", "Tech House", "Disco", "Drum & Bass",
                                         "Trance", "Hip-Hop", "Pop", "Ambient", "Électronique", "Afro House"};
    Generator g(20261217);
    std::vector<QString> artists;
    for (int i = 0; i < 2000; ++i)
        artists.push_back((i % 7 == 0 ? QStringLiteral("DJ ") : QString()) + g.words(g.integer(1, 2)));
    std::vector<Job> jobs;
    jobs.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
        Job j;
        j.title = g.words(g.integer(1, 4));
        j.artist = artists[size_t(g.integer(0, int(artists.size()) - 1))];
        j.addedAt = Date(kNow.secondsSinceReferenceDate - g.real(0, 3 * 365) * 86400);
        if (g.chance(0.7))
            j.rating = g.integer(1, 5);
        if (g.chance(0.8))
            j.playCount = g.integer(0, 60);
        j.duration = g.real(90, 600);
        if (g.chance(0.95)) {
            AudioAnalysis a;
            a.bpm = g.real(70, 175);
            a.key = g.integer(0, 23);
            a.loudness = g.real(-16, -5);
            j.analysis = a;
        }
        TrackTagValues tags;
        tags.genre = QString::fromUtf8(g.pick(genres));
        tags.year = QString::number(g.integer(1975, 2026));
        if (g.chance(0.2))
            tags.comment = g.words(3);
        if (g.chance(0.3))
            tags.albumArtist = artists[size_t(g.integer(0, int(artists.size()) - 1))];
        j.importedTags = tags;
        j.album = g.words(2);
        if (g.chance(0.97)) {
            j.outputPath = QStringLiteral("/music/%1.mp3").arg(i);
        } else {
            j.state = Job::State::queued;
        }
        jobs.push_back(std::move(j));
    }
    return jobs;
}

const std::vector<Job>& library() {
    static const std::vector<Job> jobs = makeLibrary();
    return jobs;
}

// The same tracks as the store holds them.
const JobList& libraryList() {
    static const JobList jobs(library());
    return jobs;
}

const char* const kQueries[] = {
    "groove",
    "café nacht",
    "artist:\"dj neon\"",
    "genre:house -live",
    "bpm:124-128",
    "rating:>=4 plays:>10",
    "added:<30d genre:techno",
    "key:8A | key:9A",
    "~key:8A ~bpm:126",
    "bpm:120-130 ~key:Am duration:3:00-6:00 -genre:techno | tonart:C-dur bpm:>=140",
};

void BM_Query(benchmark::State& state) {
    const std::vector<Job>& jobs = library();
    const QString text = QString::fromUtf8(kQueries[state.range(0)]);
    size_t matches = 0;
    for (auto _ : state) {
        const TrackQuery query = TrackQuery::parse(text);
        matches = query.matchingPositions(jobs, kNow).size();
        benchmark::DoNotOptimize(matches);
    }
    state.SetLabel(QStringLiteral("%1 (%2 matches)").arg(text).arg(matches).toStdString());
}

// The library in lists short enough to be tested on the calling thread alone.
const std::vector<std::vector<Job>>& librarySlices() {
    static const std::vector<std::vector<Job>> slices = [] {
        const std::vector<Job>& jobs = library();
        std::vector<std::vector<Job>> out;
        for (size_t i = 0; i < jobs.size(); i += 8192)
            out.emplace_back(jobs.begin() + qsizetype(i), jobs.begin() + qsizetype(std::min(jobs.size(), i + 8192)));
        return out;
    }();
    return slices;
}

// The same pass on one core, for comparison with the parallel pass above.
void BM_QueryOneCore(benchmark::State& state) {
    const auto& slices = librarySlices();
    const QString text = QString::fromUtf8(kQueries[state.range(0)]);
    size_t matches = 0;
    for (auto _ : state) {
        const TrackQuery query = TrackQuery::parse(text);
        matches = 0;
        for (const std::vector<Job>& slice : slices)
            matches += query.matchingPositions(slice, kNow).size();
        benchmark::DoNotOptimize(matches);
    }
    state.SetLabel(QStringLiteral("%1 (%2 matches)").arg(text).arg(matches).toStdString());
}

double maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

std::vector<SmartPlaylist> makeSmartPlaylists() {
    static const char* const rules[] = {
        "genre:house",        "bpm:120-126",       "rating:>=4",          "added:<30d",       "~key:8A",
        "plays:0",            "genre:techno -live", "key:Am | key:C",     "duration:>6m",      "year:1990-1999",
        "lufs:>-8",           "deep",              "~bpm:128 genre:house", "artist:\"dj\"",   "comment:nacht",
        "bpm:>=140",          "rating:5 plays:>20", "café",               "-genre:pop bpm:110-118", "added:>1y rating:>=3",
    };
    static const char* const sorts[] = {"rating", "bpm", "title", "added", "artist"};
    std::vector<SmartPlaylist> out;
    for (int i = 0; i < kSmartPlaylists; ++i) {
        SmartPlaylist p;
        p.id = QUuid::createUuid();
        p.query = QString::fromUtf8(rules[i % std::size(rules)]);
        p.name = SmartPlaylist::defaultName(p.query);
        if (i % 2 == 1)
            p.sort = QString::fromUtf8(sorts[(i / 2) % std::size(sorts)]);
        out.push_back(p);
    }
    return out;
}

void BM_SmartIndexRebuild(benchmark::State& state) {
    const JobList& jobs = libraryList();
    const std::vector<SmartPlaylist> rules = makeSmartPlaylists();
    SmartPlaylistIndex index;
    qint64 revision = 0;
    size_t members = 0;
    for (auto _ : state) {
        ++revision;  // a changed rule list: everything is evaluated again
        const auto& m = index.membership(jobs, 1, rules, revision, kNow);
        members = 0;
        for (const auto& list : m)
            members += list.size();
        benchmark::DoNotOptimize(members);
    }
    state.SetLabel(QStringLiteral("%1 smart playlists, %2 members").arg(rules.size()).arg(members).toStdString());
}

void BM_SmartIndexRekey(benchmark::State& state) {
    const JobList& jobs = libraryList();
    const std::vector<SmartPlaylist> rules = makeSmartPlaylists();
    SmartPlaylistIndex index;
    index.membership(jobs, 0, rules, 1, kNow);
    qint64 revision = 0;
    for (auto _ : state) {
        ++revision;  // a queued import moved: the finished tracks are compared, nothing evaluated
        benchmark::DoNotOptimize(index.membership(jobs, revision, rules, 1, kNow).size());
    }
}

}  // namespace

BENCHMARK(BM_Query)
    ->DenseRange(0, int(std::size(kQueries)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(31)
    ->ComputeStatistics("max", maximum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QueryOneCore)
    ->DenseRange(0, int(std::size(kQueries)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11)
    ->ComputeStatistics("max", maximum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SmartIndexRebuild)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("max", maximum)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SmartIndexRekey)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    librarySlices();  // generated once, outside the timings
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
