// Feeds arbitrary text to the search language and runs the query over a few tracks with
// all kinds of values. The language has no writer; a parse must be the same each time.
#include "FuzzSupport.h"

#include <vector>

#include "library/playlists/TrackQuery.h"

using namespace marovelle;
using fuzz::check;

namespace {

fuzz::Seeds seeds() {
    const char* queries[] = {
        "bpm:120-130 artist:night",     "title:\"Night Drive\" | genre:house",
        "-genre:techno key:8A",         "rating:>=4 plays:<10 year:1990-1999",
        "added:<30d duration:>300",     "mix:128 harmonic:8A",
        "album: empty:comment",         "not:artist:x café ÄÖÜ \"",
    };
    fuzz::Seeds out;
    int i = 0;
    QByteArray all;
    for (const char* q : queries) {
        out.emplace_back(QStringLiteral("query-%1").arg(i++), QByteArray(q));
        all += q;
        all += ' ';
    }
    // A pasted wall of text.
    out.emplace_back(QStringLiteral("query-long"), all.repeated(2000));
    return out;
}

std::vector<Job> sampleTracks() {
    std::vector<Job> jobs;
    const char* titles[] = {"Night Drive", "", "Café del Mar", "ÄÖÜ ß", "1999", "a\"b"};
    for (int i = 0; i < 12; ++i) {
        Job job;
        job.title = QString::fromUtf8(titles[i % 6]);
        if (i % 2) {
            job.artist = QStringLiteral("Artist %1").arg(i);
            job.album = QStringLiteral("Album");
            job.year = QString::number(1990 + i);
            job.rating = i % 7;
            job.playCount = i * 3;
            job.duration = 30.0 * i;
            job.addedAt = Date(86400.0 * i);
        }
        if (i % 3 == 0) {
            TrackTagValues tags;
            tags.bpm = QString::number(100 + 5 * i);
            tags.key = i % 2 ? QStringLiteral("8A") : QStringLiteral("F#m");
            tags.genre = QStringLiteral("House");
            tags.comment = QStringLiteral("peak time");
            job.tags = tags;
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

}  // namespace

MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<Job> jobs = sampleTracks();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TrackQuery query = TrackQuery::parse(text);
    check(TrackQuery::parse(text) == query);
    const Date now(1e8);
    const auto positions = query.matchingPositions(jobs, now);
    std::vector<size_t> oneByOne;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (query.matches(jobs[i], now))
            oneByOne.push_back(i);
    }
    check(positions == oneByOne);
    if (query.isEmpty())
        check(positions.size() == jobs.size());
    return 0;
}
