// The identity and tag scan over the finished MP3 tracks, and the check of the tracks' files
// after a drive came back.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>

#include "library/analysis/AudioIdentityComputation.h"
#include "library/formats/Id3Tags.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {

constexpr qsizetype flushBatch = 50;

// Worker results come back through the application object, which outlives the store: the
// store itself may be gone by then, and is then looked up through a guard on the main thread.
template <typename F>
void onMainThread(F&& f) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(f), Qt::QueuedConnection);
}

}  // namespace

// Copies of the candidates are taken once; a track changed meanwhile is detected when its
// result is merged.
struct LibraryManager::IdentityScanRun {
    std::vector<Job> candidates;
    size_t next = 0;  // also the number of candidates whose values were taken
    FoundByID pending;
    int unavailable = 0;
    QElapsedTimer sinceFlush;
    CancelToken cancel = std::make_shared<std::atomic<bool>>(false);
};

bool LibraryManager::needsIdentityScan(const Job& track) {
    return track.isFinishedMP3() && (!track.audioIdentity || (!track.tags && !track.importedTags));
}

std::pair<std::optional<AudioIdentity>, std::optional<TrackTagValues>> LibraryManager::readIdentityAndTags(
    const QString& path, const std::function<bool()>& isCancelled) {
    std::optional<AudioIdentity> identity;
    if (auto computed = computeAudioIdentity(path, isCancelled))
        identity = std::move(*computed);
    if (isCancelled && isCancelled())
        return {};
    std::optional<TrackTagValues> values;
    if (auto document = MP3Tags::read(path))
        values = std::move(document->values);
    return {std::move(identity), std::move(values)};
}

void LibraryManager::scanIdentities() {
    if (m_scanningIdentities || m_liveMode)
        return;
    m_scanningIdentities = true;
    emit scanningIdentitiesChanged();
    setIdentityScanValues(0, 0);

    auto run = std::make_shared<IdentityScanRun>();
    for (const Job& j : jobs()) {
        if (needsIdentityScan(j))
            run->candidates.push_back(j);
    }
    run->sinceFlush.start();
    m_identityScan = run;
    stepIdentityScan(run);
}

void LibraryManager::stopIdentityScan() {
    if (m_identityScan)
        m_identityScan->cancel->store(true);
}

void LibraryManager::stepIdentityScan(const std::shared_ptr<IdentityScanRun>& run) {
    if (run != m_identityScan)
        return;
    if (run->cancel->load() || m_liveMode || run->next == run->candidates.size()) {
        endIdentityScan(run);
        return;
    }
    const Job& candidate = run->candidates[run->next];
    // One file at a time: the next one starts only when this one's values were taken.
    m_work.run(BackgroundWork::Priority::background,
        [self = QPointer(this), run, id = candidate.id, path = *candidate.outputPath, cancel = run->cancel] {
            auto [identity, imported] = readIdentityAndTags(path, [cancel] { return cancel->load(); });
            onMainThread([self, run, id, identity = std::move(identity), imported = std::move(imported)] {
                if (LibraryManager* store = self.data())
                    store->takeIdentityScanValue(run, id, identity, imported);
            });
        });
}

void LibraryManager::takeIdentityScanValue(const std::shared_ptr<IdentityScanRun>& run, const QUuid& id,
                                           std::optional<AudioIdentity> identity,
                                           std::optional<TrackTagValues> imported) {
    if (run != m_identityScan)
        return;
    // Stopped while the file was read: its value is dropped.
    if (run->cancel->load()) {
        endIdentityScan(run);
        return;
    }
    const Job& candidate = run->candidates[run->next];
    if (!identity)
        ++run->unavailable;
    run->pending.insert(id, Found{*candidate.outputPath, candidate.tags, std::move(identity), std::move(imported)});
    ++run->next;
    if (run->sinceFlush.elapsed() >= m_identityScanFlushInterval || run->pending.size() >= flushBatch)
        flushIdentityScan(*run);
    // Back to the event loop between files, so that long runs keep the interface responsive.
    QMetaObject::invokeMethod(this, [this, run] { stepIdentityScan(run); }, Qt::QueuedConnection);
}

void LibraryManager::flushIdentityScan(IdentityScanRun& run) {
    if (!run.pending.isEmpty())
        applyScanResults(run.pending);
    setIdentityScanValues(run.unavailable, double(run.next) / double(run.candidates.size()));
    run.sinceFlush.restart();
    run.pending.clear();
}

void LibraryManager::endIdentityScan(const std::shared_ptr<IdentityScanRun>& run) {
    if (!run->pending.isEmpty())
        applyScanResults(run->pending);
    run->pending.clear();
    setIdentityScanValues(run->unavailable, double(run->next) / double(std::max<size_t>(run->candidates.size(), 1)));
    m_identityScan.reset();
    m_scanningIdentities = false;
    emit scanningIdentitiesChanged();
}

void LibraryManager::setIdentityScanValues(int unavailable, double progress) {
    if (m_identityScanUnavailable != unavailable) {
        m_identityScanUnavailable = unavailable;
        emit identityScanUnavailableChanged();
    }
    if (m_identityScanProgress != progress) {
        m_identityScanProgress = progress;
        emit identityScanProgressChanged();
    }
}

int LibraryManager::applyScanResults(const FoundByID& pending) {
    QSet<QUuid> ids;
    ids.reserve(pending.size());
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        ids.insert(it.key());
    return updateJobs(ids, [&pending](Job& j) { mergeScanResult(j, pending); });
}

void LibraryManager::mergeScanResult(Job& track, const FoundByID& pending) {
    const auto it = pending.constFind(track.id);
    if (it == pending.cend())
        return;
    const Found& found = *it;
    // Moved or replaced meanwhile: the result belongs to another file.
    if (!track.outputPath || *track.outputPath != found.path)
        return;
    // Edited meanwhile: the user's tags win, and the file was rewritten.
    if (track.tags != found.tags)
        return;
    track.audioIdentity = found.identity;
    if (found.imported)
        track.importedTags = found.imported;
}

// ---------------------------------------------------------------- missing files

void LibraryManager::refreshMissingFiles(std::function<void(int restored)> done) {
    std::vector<std::pair<QUuid, std::optional<QString>>> checked;
    for (const Job& j : jobs()) {
        if (j.state.kind == Job::State::done)
            checked.emplace_back(j.id, j.outputPath);
    }
    if (checked.empty()) {
        done(0);
        return;
    }
    m_work.run(BackgroundWork::Priority::normal, [self = QPointer(this), checked = std::move(checked), done = std::move(done)] {
        QHash<QString, bool> present;
        for (const auto& [id, path] : checked) {
            if (path && !present.contains(*path))
                present.insert(*path, QFileInfo::exists(*path));
        }
        QSet<QUuid> ids;
        for (const auto& [id, path] : checked)
            ids.insert(id);
        onMainThread([self, ids = std::move(ids), present = std::move(present), done] {
            LibraryManager* store = self.data();
            if (!store)
                return;
            int restored = 0;
            store->updateJobs(ids, [&](Job& j) {
                if (j.state.kind != Job::State::done)
                    return;
                bool missing = true;
                if (j.outputPath) {
                    const auto it = present.constFind(*j.outputPath);
                    // Relinked while the check ran: its new file was not looked at.
                    if (it == present.cend())
                        return;
                    missing = !*it;
                }
                if (missing == j.fileMissing)
                    return;
                j.fileMissing = missing;
                if (!missing)
                    ++restored;
            });
            done(restored);
        });
    });
}

}  // namespace marovelle
