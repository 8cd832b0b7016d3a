// Saving edited tags of a library track: the file first, then every track of that file.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "text/TextLookup.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {

TagEditFailure notInLibrary() {
    return {localizedText(QStringLiteral("Der Titel ist nicht mehr in der Bibliothek verfügbar."))};
}

TagEditFailure fileBusy() {
    return {localizedText(QStringLiteral("Für diesen Titel läuft bereits eine Stem-Vorbereitung oder Tag-Änderung. "
                                         "Bitte danach speichern; deine Eingaben bleiben erhalten."))};
}

}  // namespace

QString LibraryManager::tagEditingKey(const QString& file) {
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

void LibraryManager::saveTags(const QUuid& trackID, const MP3Tags::Document& document, const TrackTagValues& values,
                              const std::optional<QByteArray>& cover, bool coverChanged,
                              std::function<void(TagSaveResult)> done) {
    const auto track = job(trackID);
    if (!track || !track->isFinishedMP3() || !track->outputPath) {
        done(std::unexpected(notInLibrary()));
        return;
    }
    const QString file = *track->outputPath;
    const QString key = tagEditingKey(file);
    // The store's own claim also holds when no stem service is wired in.
    if (m_tagSaving.contains(key)) {
        done(std::unexpected(fileBusy()));
        return;
    }
    if (m_tagSaveServices.beginTagEditing) {
        if (auto claimed = m_tagSaveServices.beginTagEditing(file); !claimed) {
            done(std::unexpected(claimed.error()));
            return;
        }
    }
    m_tagSaving.insert(key);

    std::vector<QUuid> ids;
    for (const Job& j : jobs()) {
        if (j.outputPath == file)
            ids.push_back(j.id);
    }
    const QString dataFolder = QFileInfo(libraryPath()).absolutePath();

    m_work.run(BackgroundWork::Priority::normal, [self = QPointer(this), file, key, ids, document, values, cover,
                                                 coverChanged, trackID, dataFolder, services = m_tagSaveServices,
                                                 done = std::move(done)] {
        TagSaveResult result = writeTagsInBackground(file, ids, document, values, cover, coverChanged, trackID,
                                                     dataFolder, services);
        // Through the application object: the store may be gone when the write ends.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, file, key, ids, coverChanged, result = std::move(result), done] {
                LibraryManager* store = self.data();
                if (!store)
                    return;
                if (result) {
                    const QSet<QUuid> set(ids.begin(), ids.end());
                    // A track relinked while the file was written now names another file.
                    store->updateJobs(set, [&](Job& j) {
                        if (j.outputPath == file)
                            applySavedTags(j, *result, coverChanged);
                    });
                    ++store->m_tagRevision;
                    emit store->tagRevisionChanged();
                }
                store->m_tagSaving.remove(key);
                if (store->m_tagSaveServices.endTagEditing)
                    store->m_tagSaveServices.endTagEditing(file);
                done(result);
            },
            Qt::QueuedConnection);
    });
}

LibraryManager::TagSaveResult LibraryManager::writeTagsInBackground(
    const QString& file, const std::vector<QUuid>& trackIDs, const MP3Tags::Document& document,
    const TrackTagValues& values, const std::optional<QByteArray>& cover, bool coverChanged, const QUuid& trackID,
    const QString& dataFolder, const TagSaveServices& services) {
    // The analysis cache and the stem folders are keyed by the file's size and time, which the
    // write changes: both are taken before and carried over after.
    std::vector<std::function<void()>> analyses;
    if (services.keepAnalysis) {
        for (const QUuid& id : trackIDs) {
            if (auto restore = services.keepAnalysis(id, file))
                analyses.push_back(std::move(restore));
        }
    }
    std::vector<std::pair<size_t, QString>> stems;
    if (services.stemFolders) {
        const auto folders = services.stemFolders(file);
        for (size_t quality = 0; quality < folders.size(); ++quality) {
            if (folders[quality])
                stems.emplace_back(quality, *folders[quality]);
        }
    }

    auto saved = MP3Tags::save(document, values, cover, coverChanged, file, trackID, dataFolder);
    if (!saved)
        return saved;

    for (const auto& restore : analyses)
        restore();
    std::optional<std::vector<std::optional<QString>>> now;
    for (const auto& [quality, old] : stems) {
        if (!QFileInfo::exists(old))
            continue;
        if (!now)
            now = services.stemFolders(file);
        // A failed move leaves the stems where they were; they are prepared again on demand.
        if (quality < now->size() && (*now)[quality] && *(*now)[quality] != old)
            QDir().rename(old, *(*now)[quality]);
    }
    return saved;
}

void LibraryManager::applySavedTags(Job& track, const MP3Tags::Saved& saved, bool coverChanged) {
    track.tags = saved.values;
    track.title = saved.values.title;
    track.artist = saved.values.artist;
    track.album = saved.values.album;
    track.year = saved.values.year;
    if (coverChanged || saved.coverURL)
        track.thumbnailURL = saved.coverURL ? std::optional<QUrl>(QUrl::fromLocalFile(*saved.coverURL)) : std::nullopt;
}

}  // namespace marovelle
