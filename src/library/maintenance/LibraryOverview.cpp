#include "library/maintenance/LibraryOverview.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace marovelle {

QString LibraryOverview::TempoBin::query() const {
    return QStringLiteral("bpm:>=%1 bpm:<%2").arg(start).arg(start + width);
}

LibraryOverview::LibraryOverview(const JobList& jobs) {
    std::map<int, int> fine;
    QHash<QString, int> artistCounts;
    for (const Job& job : jobs) {
        if (job.state.kind != Job::State::done)
            continue;
        if (job.analysis && job.analysis->bpm) {
            const double bpm = *job.analysis->bpm;
            if (std::isfinite(bpm) && bpm > 0 && bpm <= 1000) {
                ++analyzed;
                ++fine[int(bpm * 0.25) * 4];
            }
        }
        if (const auto artist = job.displayArtist(); artist && !artist->trimmed().isEmpty())
            ++artistCounts[*artist];
    }

    for (auto it = artistCounts.cbegin(); it != artistCounts.cend(); ++it)
        artists.push_back({it.key(), it.value()});
    // Plain code-unit order on ties: the same on every machine.
    std::sort(artists.begin(), artists.end(), [](const Artist& a, const Artist& b) {
        if (a.count != b.count)
            return a.count > b.count;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    if (artists.size() > 5)
        artists.resize(5);

    if (fine.empty())
        return;
    const int lo = fine.begin()->first;
    const int hi = fine.rbegin()->first;
    int w = 4;
    while (hi / w - lo / w + 1 >= 17)
        w *= 2;
    std::map<int, int> coarse;
    for (const auto& [k, count] : fine)
        coarse[k / w * w] += count;
    for (int start = lo / w * w; start <= hi / w * w; start += w) {
        const auto it = coarse.find(start);
        tempo.push_back({start, w, it == coarse.end() ? 0 : it->second});
    }
}

const LibraryOverview& LibraryOverviewCache::overview(qint64 jobsRevision, const JobList& jobs) {
    if (!revision || *revision != jobsRevision) {
        value = LibraryOverview(jobs);
        revision = jobsRevision;
        ++builds;
    }
    return value;
}

}  // namespace marovelle
