#pragma once

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

#include "library/model/AudioAnalysis.h"
#include "library/model/AudioIdentity.h"
#include "library/model/Date.h"
#include "library/model/DJMemory.h"
#include "library/model/TrackTagValues.h"

namespace marovelle {

// One track of the library and, while it is being brought in, its import job.
// A plain value: the library store's list is the authority, everyone else holds copies.
struct Job {
    // The import state. Only `failed` carries a value, its message.
    //
    // `job.state = Job::State::queued;` works through the implicit constructor; compare
    // cases with `job.state.kind == Job::State::failed` (`==` on states also compares the
    // message of `failed`).
    struct State {
        enum Case { queued, resolving, downloading, converting, done, failed, cancelled };

        Case kind = done;
        QString message;  // `failed` only

        State(Case kind = done) : kind(kind) {}
        static State failedWith(const QString& message) {
            State s(failed);
            s.message = message;
            return s;
        }

        // The label shown for the state, in the interface language.
        QString label() const;
        // Waiting in the import queue or running.
        bool isOpen() const { return kind == queued || kind == resolving || kind == downloading || kind == converting; }

        static State fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const State& other) const {
            return kind == other.kind && (kind != failed || message == other.message);
        }
    };

    QUuid id = QUuid::createUuid();
    QString url;    // the file's path for a local import, the link for a link import
    QString title;
    std::optional<Date> addedAt;
    std::optional<int> playCount;
    std::optional<Date> lastPlayedAt;
    std::optional<int> rating;  // 1…6, none is unrated
    std::optional<Date> ratedAt;
    std::optional<int> skipCount;
    std::optional<Date> lastSkippedAt;
    std::optional<QString> channel;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> year;
    std::optional<TrackTagValues> tags;  // edited by the user; wins over all other metadata
    std::optional<AudioIdentity> audioIdentity;
    std::optional<TrackTagValues> importedTags;
    std::optional<TrackTagValues> duplicateTagSuggestions;
    std::optional<double> duration;  // seconds
    std::optional<QUrl> thumbnailURL;
    State state;
    double progress = 0;  // of the running step, 0…1
    QString detail;       // stored already rendered in the interface language of its moment
    std::optional<QString> outputPath;
    bool fileMissing = false;
    std::optional<AudioAnalysis> analysis;
    std::optional<DJMemory> dj;
    bool isImport = false;
    bool isPlaceholder = false;
    bool looksLikePlaylist = false;
    std::optional<QString> playlistID;
    std::optional<QString> playlistTitle;
    std::optional<int> playlistIndex;  // from 1
    std::optional<int> playlistCount;
    std::optional<QString> subfolder;

    // A new queued track for a source: fresh id, added now.
    static Job make(const QString& source, const QString& title);

    // What lists, sorting and searches show.
    std::optional<QString> displayArtist() const;
    std::optional<QString> displayAlbum() const;
    std::optional<QString> displayGenre() const;

    bool isFinishedMP3() const;
    // Finished and its file is of a kind the library player plays.
    bool isPlayable() const;
    // The one-line status under a track in rows and the import queue.
    QString statusSummary() const;

    // The lower-case file extensions the library player can play. The player owns this
    // list; it is kept here because the library model sits below the player.
    static const QSet<QString>& playableExtensions();

    // Every key may be absent or null; a value of the wrong type fails the whole track.
    static Job fromJson(const QJsonValue& v);
    QJsonValue toJson() const;
    bool operator==(const Job&) const = default;
};

}  // namespace marovelle
