#pragma once

// The made-up library of the library benchmarks: prepared tracks with tags, analysis and
// DJ memory, playlists in folders, smart playlists and per-account preparations.

#include <algorithm>

#include "RandomSource.h"
#include "library/model/LibrarySnapshot.h"

namespace marovelle::bench {

class LibraryGenerator : public RandomSource {
public:
    using RandomSource::RandomSource;

    QString hex(int digits) {
        static const char alphabet[] = "0123456789abcdef";
        QString s;
        s.reserve(digits);
        for (int i = 0; i < digits; ++i)
            s += QLatin1Char(alphabet[integer(0, 15)]);
        return s;
    }

    TrackTagValues tags(const QString& title, const QString& artist) {
        static const char* const genres[] = {"House", "Techno", "Deep House", "Disco", "Drum & Bass", "Pop", "Hip-Hop"};
        return {.title = title,
                .artist = artist,
                .album = words(2),
                .albumArtist = chance(0.3) ? artist : QString(),
                .genre = QString::fromUtf8(pick(genres)),
                .year = QString::number(integer(1975, 2024)),
                .track = QString::number(integer(1, 14)),
                .disc = chance(0.2) ? QStringLiteral("1") : QString(),
                .bpm = QString::number(integer(90, 140)),
                .key = chance(0.5) ? QStringLiteral("8A") : QString(),
                .comment = chance(0.2) ? QStringLiteral("Gekauft \"Vinyl\" / Rip") : QString()};
    }

    DJMemory memory(double duration, double bpm) {
        static const char* const cueNames[] = {"Intro", "Drop", "Break", "Vocal", "Build", "Outro", "Bridge", "Hook"};
        DJMemory m;
        m.cuePoint = real(0, 2);
        const int hot = integer(3, 8);
        for (int i = 0; i < hot; ++i) {
            const double at = duration * (i + 1) / 10.0;
            m.hotCues[size_t(i)] = at;
            if (chance(0.7))
                m.hotCueNames[size_t(i)] = QString::fromUtf8(pick(cueNames));
            m.hotCueColors[size_t(i)] = CueColor(CueColor::allSwatches[size_t(integer(0, 7))]);
            if (chance(0.2))
                m.hotLoopEnds[size_t(i)] = at + 4 * 60.0 / bpm;
        }
        m.gridOffset = real(0, 0.5);
        m.gridIsManual = chance(0.1);
        m.gridAnalysisVersion = 3;
        m.gridConfidence = real(0.5, 1);
        m.gridDownbeatConfidence = real(0.3, 1);
        if (chance(0.2))
            m.gridBackup = DJMemory::GridBackup{.offset = real(0, 0.5), .bpm = bpm + real(-0.5, 0.5)};
        m.bpm = bpm;
        const int loops = integer(0, 2);
        for (int i = 0; i < loops; ++i)
            m.loops.push_back({.id = uuid(), .start = real(0, duration), .beats = double(1 << integer(0, 5)),
                               .name = chance(0.5) ? std::optional<QString>(QStringLiteral("Loop")) : std::nullopt});
        m.introEnd = real(10, 40);
        m.outroStart = duration - real(10, 40);
        const int cues = integer(2, 8);
        double at = 0;
        for (int i = 0; i < cues; ++i) {
            at += real(5, duration / cues);
            DJMemory::MemoryCue cue;
            cue.id = uuid();
            cue.start = at;
            if (chance(0.2))
                cue.end = at + 8 * 60.0 / bpm;
            if (chance(0.5))
                cue.name = QString::fromUtf8(pick(cueNames));
            if (chance(0.5))
                cue.color = CueColor(CueColor::allSwatches[size_t(integer(0, 7))]);
            m.memoryCues.push_back(cue);
        }
        m.memoryCues = DJMemory::normalizedMemoryCues(std::move(m.memoryCues));
        return m;
    }

    Job track(int index) {
        Job j;
        j.id = uuid();
        const QString artist = words(integer(1, 2));
        const QString title = words(integer(1, 4));
        const QString file = QStringLiteral("%1 - %2.mp3").arg(artist, title);
        j.url = QStringLiteral("/home/dj/Musik/Import/") + file;
        j.title = title;
        j.addedAt = Date(real(5e8, 7.5e8));
        if (chance(0.6)) {
            j.playCount = integer(1, 80);
            j.lastPlayedAt = Date(real(7e8, 7.6e8));
        }
        if (chance(0.4)) {
            j.rating = integer(1, 6);
            j.ratedAt = Date(real(7e8, 7.6e8));
        }
        if (chance(0.1)) {
            j.skipCount = integer(1, 5);
            j.lastSkippedAt = Date(real(7e8, 7.6e8));
        }
        j.artist = artist;
        j.album = words(2);
        j.year = QString::number(integer(1975, 2024));
        if (chance(0.3))
            j.tags = tags(title, artist);
        j.importedTags = tags(title, artist);
        const double duration = real(150, 480);
        j.audioIdentity = AudioIdentity{.version = QStringLiteral("mp3-frames-v1"), .sha256 = hex(64),
                                        .audioBytes = integer(3'000'000, 15'000'000), .frames = qint64(duration * 38.28),
                                        .duration = duration};
        j.duration = duration;
        if (chance(0.1))
            j.thumbnailURL = QUrl(QStringLiteral("https://img.example.org/cover/%1.jpg").arg(index));
        j.state = Job::State::done;
        j.progress = 1;
        j.detail = QStringLiteral("Gespeichert · +1,5 dB");
        j.outputPath = QStringLiteral("/home/dj/Musik/Marovelle/") + file;
        const double bpm = real(90, 140);
        j.analysis = AudioAnalysis{.loudness = real(-14, -6), .truePeak = real(-2, 0.5), .gain = -1.5, .limited = false,
                                   .limiterUsed = chance(0.1), .trimmedStart = real(0, 0.3), .trimmedEnd = 0,
                                   .bpm = bpm, .key = integer(0, 23)};
        if (chance(0.85))
            j.dj = memory(duration, bpm);
        j.isImport = true;
        return j;
    }

    LibrarySnapshot snapshot(int tracks, int playlists) {
        LibrarySnapshot s;
        std::vector<Job> jobs;
        jobs.reserve(size_t(tracks));
        for (int i = 0; i < tracks; ++i)
            jobs.push_back(track(i));
        s.jobs = JobList(std::move(jobs));
        std::vector<PlaylistFolder> folders;
        for (int i = 0; i < 8; ++i)
            folders.push_back({.id = uuid(), .name = words(1), .parentID = std::nullopt, .created = Date(6e8)});
        for (int i = 0; i < playlists; ++i) {
            UserPlaylist p = UserPlaylist::make(words(2), {});
            p.id = uuid();
            p.created = Date(real(6e8, 7e8));
            const int n = integer(20, 400);
            for (int k = 0; k < n; ++k)
                p.trackIDs.push_back(s.jobs[size_t(integer(0, tracks - 1))].id);
            if (chance(0.3))
                p.folderID = folders[size_t(integer(0, 7))].id;
            if (chance(0.5))
                p.modified = Date(real(7e8, 7.6e8));
            if (chance(0.2))
                p.design = PlaylistDesign{.style = QStringLiteral("gradient"), .palette = QStringLiteral("sunset"),
                                          .symbol = QStringLiteral("flame"), .subtitle = std::nullopt};
            s.playlists.push_back(std::move(p));
        }
        s.queuePaused = false;
        s.folders = std::move(folders);
        s.smartPlaylists = std::vector<SmartPlaylist>{
            {.id = uuid(), .name = QStringLiteral("Schnell"), .query = QStringLiteral("bpm:>128"), .sort = QStringLiteral("bpm"),
             .ascending = true, .created = Date(6e8)},
            {.id = uuid(), .name = QStringLiteral("Neu"), .query = QStringLiteral("added:<30d"), .sort = std::nullopt,
             .ascending = std::nullopt, .created = Date(6e8)}};
        LibrarySnapshot::PreparationAccounts accounts;
        auto& local = accounts[QStringLiteral("local")];
        for (int i = 0; i < std::min(2000, tracks); ++i) {
            const Job& j = s.jobs[size_t(i)];
            if (!j.dj)
                continue;
            PersonalPreparation& p = local[j.audioIdentity->sha256];
            p.identity = j.audioIdentity;
            p.memory = *j.dj;
            p.revision = uuid();
        }
        s.preparationAccounts = std::move(accounts);
        return s;
    }
};

}  // namespace marovelle::bench
