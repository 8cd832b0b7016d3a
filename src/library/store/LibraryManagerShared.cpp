// Shared playlists and their reference tracks: adopting one, matching its tracks to the
// library, and taking in a file that stands for a reference track.

#include <QFileInfo>

#include <algorithm>

#include "library/model/CommunityTrack.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

QHash<QString, Job> LibraryManager::matchLocalJobs(const JobList& jobs,
                                                   const std::vector<SocialTrack>& references) {
    QHash<QString, Job> out;
    if (references.empty())
        return out;
    QHash<QString, const Job*> byCommunityID;
    QHash<QString, const Job*> byIdentity;
    for (const Job& j : jobs) {
        if (!j.isPlayable())
            continue;
        if (const auto community = CommunityTrack::fromJob(j))
            {
            if (!byCommunityID.contains(community->id))
                byCommunityID.insert(community->id, &j);
        }
        if (j.audioIdentity && j.audioIdentity->version == AudioIdentity::currentVersion)
{
            const QString key = j.audioIdentity->sha256.toLower();
            if (!byIdentity.contains(key))
                byIdentity.insert(key, &j);
        }
    }
    for (const SocialTrack& r : references) {
        if (const auto it = byCommunityID.constFind(r.id); it != byCommunityID.cend()) {
            out.insert(r.id, **it);
            continue;
        }
        if (r.audio_identity && r.audio_identity->version == AudioIdentity::currentVersion) {
            if (const auto it = byIdentity.constFind(r.audio_identity->sha256.toLower()); it != byIdentity.cend())
                out.insert(r.id, **it);
        }
    }
    return out;
}


// ---------------------------------------------------------------- shared playlists

QString LibraryManager::playlistAccountKey(const UserPlaylist& playlist) const {
    return playlist.origin ? playlist.origin->account : activeAccountKey();
}

QUuid LibraryManager::adoptSharedPlaylist(const QString& name, const std::vector<SocialTrack>& references,
                                          const std::optional<PlaylistOrigin>& origin) {
    if (origin) {
        for (const UserPlaylist& p : playlists()) {
            if (p.origin && p.origin->token == origin->token && p.origin->account == origin->account)
                return p.id;
        }
    }
    const QHash<QString, Job> matches = matchLocalJobs(jobs(), references);
    std::vector<QUuid> ids;
    for (const SocialTrack& r : references) {
        if (const auto it = matches.constFind(r.id); it != matches.cend())
            ids.push_back(it->id);
    }
    const QUuid id = createPlaylist(uniquePlaylistName(name), ids);
    const size_t index = size_t(std::ranges::find(playlists(), id, &UserPlaylist::id) - playlists().begin());
    std::vector<UserPlaylist> list = playlists();
    list[index].referenceTracks = references;
    setPlaylists(std::move(list));
    list = playlists();
    list[index].origin = origin;
    setPlaylists(std::move(list));
    storeSharedPreparations(references, matches, playlistAccountKey(playlists()[index]));
    return id;
}

std::vector<SocialTrack> LibraryManager::resolveReferenceTracks(const UserPlaylist& playlist) const {
    if (!playlist.referenceTracks)
        return {};
    const QHash<QString, Job> matches = matchLocalJobs(jobs(), *playlist.referenceTracks);
    std::vector<SocialTrack> missing;
    for (const SocialTrack& r : *playlist.referenceTracks) {
        if (!matches.contains(r.id))
            missing.push_back(r);
    }
    return missing;
}

void LibraryManager::syncReferencePlaylists() {
    for (size_t index = 0; index < playlists().size(); ++index) {
        if (!playlists()[index].referenceTracks)
            continue;
        const std::vector<SocialTrack> references = *playlists()[index].referenceTracks;
        const QHash<QString, Job> matches = matchLocalJobs(jobs(), references);
        std::vector<QUuid> current = playlists()[index].trackIDs;
        QSet<QUuid> inList(current.begin(), current.end());

        // Each new track goes in front of the track of the next reference already listed,
        // so the shared order holds whatever order the tracks arrive in.
        QSet<QUuid> added;
        for (size_t r = 0; r < references.size(); ++r) {
            const auto match = matches.constFind(references[r].id);
            if (match == matches.cend() || inList.contains(match->id) || added.contains(match->id))
                continue;
            std::optional<QUuid> anchor;
            for (size_t later = r + 1; later < references.size() && !anchor; ++later) {
                const auto next = matches.constFind(references[later].id);
                if (next != matches.cend() && inList.contains(next->id))
                    anchor = next->id;
            }
            auto at = anchor ? std::find(current.begin(), current.end(), *anchor) : current.end();
            current.insert(at, match->id);
            inList.insert(match->id);
            added.insert(match->id);
        }
        if (!added.isEmpty()) {
            std::vector<UserPlaylist> list = playlists();
            list[index].trackIDs = std::move(current);
            setPlaylists(std::move(list));
        }
        storeSharedPreparations(references, matches, playlistAccountKey(playlists()[index]));
        if (m_hooks.confirmPendingLearning) {
            QSet<QString> keys;
            for (const SocialTrack& r : references) {
                if (matches.contains(r.id))
                    keys.insert(r.id);
            }
            m_hooks.confirmPendingLearning(keys);
        }
    }
}

bool LibraryManager::adoptReferenceFile(const QString& path, const std::optional<AudioIdentity>& identity,
                                        const SocialTrack& reference, const QUuid& playlistID) {
    if (m_liveMode)
        return false;
    const auto p = playlist(playlistID);
    if (!p || !p->referenceTracks)
        return false;
    const bool listed = std::any_of(p->referenceTracks->begin(), p->referenceTracks->end(), [&](const SocialTrack& r) {
        return r.id == reference.id && r.audio_identity == identity;
    });
    if (!listed || !identity || !identity->isValid())
        return false;
    if (!Job::playableExtensions().contains(QFileInfo(path).suffix().toLower()) || !QFileInfo::exists(path))
        return false;

    for (const Job& j : jobs()) {
        if (j.isPlayable() && j.audioIdentity == identity && QFileInfo::exists(*j.outputPath)) {
            syncReferencePlaylists();
            return true;
        }
    }
    for (const Job& j : jobs()) {
        if (j.state.kind == Job::State::done && j.audioIdentity == identity) {
            const QUuid id = j.id;
            updateJob(id, [&](Job& track) {
                track.outputPath = path;
                track.fileMissing = false;
            });
            syncReferencePlaylists();
            return true;
        }
    }
    Job track = Job::make(path, reference.title);
    track.artist = reference.artist;
    track.duration = identity->duration;
    track.state = Job::State::done;
    track.isImport = true;
    track.outputPath = path;
    track.audioIdentity = identity;
    if (reference.preparation && m_hooks.adaptPreparation) {
        if (const auto adapted = m_hooks.adaptPreparation(*reference.preparation, *identity))
            track.analysis = adapted->analysis;
    }
    m_tracks.write([&](JobList::Draft& draft) { draft.append(std::move(track)); }, true);
    syncReferencePlaylists();
    return true;
}

}  // namespace marovelle
