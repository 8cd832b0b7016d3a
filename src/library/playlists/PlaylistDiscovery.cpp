#include "library/playlists/PlaylistDiscovery.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "text/TextLookup.h"
#include "library/model/CommunityTrack.h"
#include "library/playlists/TrackQuery.h"

namespace marovelle::PlaylistDiscovery {

namespace {

std::optional<double> usableTempo(const Job& job) {
    if (job.analysis && job.analysis->bpm && std::isfinite(*job.analysis->bpm) && *job.analysis->bpm > 0)
        return job.analysis->bpm;
    return std::nullopt;
}

std::optional<int> usableKey(const Job& job) {
    if (job.analysis && job.analysis->key && *job.analysis->key >= 0 && *job.analysis->key <= 23)
        return int(*job.analysis->key);
    return std::nullopt;
}

std::optional<QString> communityID(const Job& job) {
    if (const auto track = CommunityTrack::fromJob(job))
        return track->id;
    return std::nullopt;
}

QString playlistsText(const QString& key) {
    return fillPlaceholders(localizedLookup(key, QStringLiteral("Playlists"), AppLanguage::current()), {});
}

}  // namespace

QString Match::label() const {
    if (!tempoDifference)
        return playlistsText(MV_TEXT("Aus deiner Bibliothek"));
    if (halfTime)
        return playlistsText(harmonic ? MV_TEXT("Halbes / doppeltes Tempo · Tonart passt")
                                      : MV_TEXT("Halbes / doppeltes Tempo"));
    return playlistsText(harmonic ? MV_TEXT("Tempo & Tonart passen") : MV_TEXT("Ähnliches Tempo"));
}

std::vector<Match> matches(const std::vector<Job>& playlistTracks, const std::vector<Job>& library, int limit) {
    QSet<QUuid> ids;
    QSet<QString> paths;
    QSet<QString> songs;
    for (const Job& j : playlistTracks) {
        ids.insert(j.id);
        if (j.outputPath)
            paths.insert(*j.outputPath);
        if (const auto song = communityID(j))
            songs.insert(*song);
    }
    std::optional<double> referenceTempo;
    std::optional<int> referenceKey;
    if (!playlistTracks.empty()) {
        referenceTempo = usableTempo(playlistTracks.back());
        referenceKey = usableKey(playlistTracks.back());
    }

    const QSet<QString>& playable = Job::playableExtensions();
    std::vector<Match> taken;
    for (const Job& j : library) {
        if (j.state.kind != Job::State::done || j.fileMissing || !j.outputPath)
            continue;
        if (!playable.contains(QFileInfo(*j.outputPath).suffix().toLower()))
            continue;
        if (ids.contains(j.id) || paths.contains(*j.outputPath))
            continue;
        const std::optional<QString> song = communityID(j);
        if (song && songs.contains(*song))
            continue;

        Match m{.job = j, .tempoDifference = std::nullopt, .harmonic = false, .halfTime = false};
        if (referenceTempo) {
            const auto tempo = usableTempo(j);
            if (!tempo)
                continue;
            const double r = *referenceTempo;
            const double t = *tempo;
            const double firstWinner = std::abs(2 * t - r) < std::abs(t - r) ? 2 * t : t;
            const double chosen = std::abs(t / 2 - r) < std::abs(firstWinner - r) ? t / 2 : firstWinner;
            const double deviation = std::abs(chosen / r - 1);
            if (deviation > tempoTolerance)
                continue;
            const auto key = usableKey(j);
            m.tempoDifference = deviation;
            m.harmonic = referenceKey && key && TrackQuery::camelotDistance(*key, *referenceKey) < 2;
            m.halfTime = chosen != t;
        }
        paths.insert(*j.outputPath);
        if (song)
            songs.insert(*song);
        taken.push_back(std::move(m));
    }
    std::stable_sort(taken.begin(), taken.end(), [](const Match& a, const Match& b) {
        if (a.harmonic != b.harmonic)
            return a.harmonic;
        return a.tempoDifference.value_or(0) < b.tempoDifference.value_or(0);
    });
    taken.resize(std::min(taken.size(), size_t(std::max(limit, 0))));
    return taken;
}

}  // namespace marovelle::PlaylistDiscovery
