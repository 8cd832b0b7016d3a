// The road of one dropped file: identity and duplicate check, tags, measurement, then the
// take-over or the conversion.

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "text/TextLookup.h"
#include "library/analysis/FfmpegAnalysisPass.h"
#include "library/analysis/ProcessingPlan.h"
#include "library/import/AddInDownloadImport.h"
#include "library/import/ImportPipeline.h"
#include "library/settings/AppSettings.h"
#include "platform/process/ProcessDataCollector.h"
#include "platform/process/ProcessStreamer.h"

namespace marovelle {

namespace {

constexpr int ownerPollMs = 100;

}  // namespace

struct ImportPipeline::TrackRun {
    Job job;  // as the run started it
    QString file;
    Done done;
    std::optional<AudioIdentity> identity;
    std::optional<TrackTagValues> tags;
    std::optional<TrackMeta> overrides;
    QString scratch;
    bool claimed = false;
    QString ffmpeg;
};

void ImportPipeline::importTrack(const Job& job, Done done) {
    auto run = std::make_shared<TrackRun>();
    run->job = job;
    run->file = job.url;
    run->done = std::move(done);
    if (!QFileInfo::exists(run->file)) {
        finishJob(job.id, Job::State::failedWith(localizedText(QStringLiteral("Die Datei gibt es nicht mehr."))));
        finishTrack(run);
        return;
    }
    if (QFileInfo(run->file).suffix().toLower() == QLatin1StringView("mp3"))
        checkIdentity(run);
    else
        readTags(run);
}

void ImportPipeline::finishTrack(const std::shared_ptr<TrackRun>& run) {
    if (!run->scratch.isEmpty())
        QDir(run->scratch).removeRecursively();
    releaseIdentityClaim(*run);
    if (auto done = std::exchange(run->done, nullptr))
        done();
}

void ImportPipeline::cancelTrack(const std::shared_ptr<TrackRun>& run) {
    finishJob(run->job.id, Job::State::cancelled);
    finishTrack(run);
}

void ImportPipeline::releaseIdentityClaim(const TrackRun& run) {
    if (!run.claimed || !run.identity)
        return;
    const auto owner = m_identityOwners.constFind(run.identity->sha256);
    if (owner != m_identityOwners.cend() && *owner == run.job.id)
        m_identityOwners.remove(run.identity->sha256);
}

// ---------------------------------------------------------------- identity and duplicates

void ImportPipeline::checkIdentity(const std::shared_ptr<TrackRun>& run) {
    const QUuid id = run->job.id;
    m_tracks.markCheckingIdentity(id);
    readIdentityAndTags(run->file, [this, run, id](IdentityAndTags read) {
        m_queue.checkpoint(id, [this, run, id, read](bool goOn) {
            if (!goOn) {
                cancelTrack(run);
                return;
            }
            m_tracks.setIdentityAndImportedTags(id, read.first, read.second);
            run->identity = read.first;
            run->tags = read.second;
            if (!run->identity) {
                readTags(run);
                return;
            }
            waitForIdentityOwner(run);
        });
    });
}

// A second import of the same audio waits until the first has ended, so that it sees
// the first one's final state.
void ImportPipeline::waitForIdentityOwner(const std::shared_ptr<TrackRun>& run) {
    const QUuid id = run->job.id;
    const QString key = run->identity->sha256;
    const auto owner = m_identityOwners.constFind(key);
    if (owner != m_identityOwners.cend() && *owner != id && m_queue.isInFlight(*owner)) {
        m_queue.checkpoint(id, [this, run](bool goOn) {
            if (!goOn) {
                cancelTrack(run);
                return;
            }
            m_queue.clock().after(ownerPollMs, [self = QPointer<ImportPipeline>(this), run] {
                if (self)
                    self->waitForIdentityOwner(run);
            });
        });
        return;
    }
    m_identityOwners.insert(key, id);
    run->claimed = true;
    lookForDuplicate(run);
}

void ImportPipeline::lookForDuplicate(const std::shared_ptr<TrackRun>& run) {
    const QUuid id = run->job.id;
    std::optional<Job> candidate;
    for (const Job& d : m_tracks.jobs()) {
        if (d.id != id && d.state.kind == Job::State::done && d.audioIdentity == run->identity && d.outputPath &&
            QFileInfo::exists(*d.outputPath)) {
            candidate = d;
            break;
        }
    }
    if (!candidate) {
        readTags(run);
        return;
    }
    const QString path = *candidate->outputPath;
    readIdentityAndTags(path, [this, run, id, original = *candidate, path](IdentityAndTags confirm) {
        m_queue.checkpoint(id, [this, run, original, path, confirm](bool goOn) {
            if (!goOn) {
                cancelTrack(run);
                return;
            }
            const std::optional<Job> d = m_tracks.job(original.id);
            const bool samePlace = d && d->outputPath == path;
            const bool confirmed = samePlace && d->state.kind == Job::State::done && confirm.first &&
                                   *confirm.first == *run->identity;
            if (confirmed) {
                dropAsDuplicate(run, *d);
                return;
            }
            // The library track's file changed: it takes on what the file holds now.
            if (samePlace)
                m_tracks.setIdentityAndImportedTags(original.id, confirm.first, confirm.second);
            readTags(run);
        });
    });
}

void ImportPipeline::dropAsDuplicate(const std::shared_ptr<TrackRun>& run, const Job& original) {
    const QUuid id = run->job.id;
    m_tracks.noteDuplicateImport(original.title);
    if (run->tags)
        m_tracks.setDuplicateTagSuggestions(original.id, run->tags);

    m_tracks.replaceInPlaylists(id, original.id);
    if (m_queue.takeLiveJob(id))
        m_pulse.announceReady({original.id, original.title, ++m_readySerial});
    m_tracks.writeJobs([&](JobList::Draft& jobs) { jobs.eraseIf([&](const Job& j) { return j.id == id; }); }, true);
    AddInDownloadImport::discardAddInStaging(run->job);
    finishTrack(run);
}

// ---------------------------------------------------------------- tags, measurement, route

void ImportPipeline::readTags(const std::shared_ptr<TrackRun>& run) {
    const QUuid id = run->job.id;
    run->scratch = scratchFolder(id);
    QDir().mkpath(run->scratch);
    m_tracks.markReadingTitleInfo(id);
    const QString cover = QDir(run->scratch).filePath(QStringLiteral("cover.jpg"));
    inBackground<TrackInfo>([read = m_services.readTrackInfo, file = run->file, cover, id] {
        return read(file, cover, id);
    }).then(this, [this, run, id](const TrackInfo& info) {
        m_queue.checkpoint(id, [this, run, id, info](bool goOn) {
            if (!goOn) {
                cancelTrack(run);
                return;
            }
            m_tracks.updateJob(id, [&](Job& j) {
                if (info.title && !info.title->isEmpty())
                    j.title = *info.title;
                j.artist = info.artist;
                j.channel = info.artist;
                j.album = info.album;
                j.year = info.year;
                if (info.duration && *info.duration > 0)
                    j.duration = info.duration;
                if (info.thumbnail)
                    j.thumbnailURL = QUrl::fromLocalFile(*info.thumbnail);
            });
            run->overrides = TrackMeta{info.title, info.artist, info.album, info.year, info.duration};

            // A stored preparation of this audio spares every tool run.
            const std::optional<Job> job = m_tracks.job(id);
            if (job && job->audioIdentity) {
                const auto preparation = m_services.preparationForIdentity(*job->audioIdentity);
                if (preparation && preparation->analysis) {
                    takeOverFile(id, run->file, run->overrides, preparation->analysis, [this, run] { finishTrack(run); });
                    return;
                }
            }
            const std::optional<QString> ffmpeg = m_services.findTool(QStringLiteral("ffmpeg"));
            if (!ffmpeg) {
                takeOverFile(id, run->file, run->overrides, std::nullopt, [this, run] { finishTrack(run); });
                return;
            }
            run->ffmpeg = *ffmpeg;
            measure(run);
        });
    });
}

void ImportPipeline::measure(const std::shared_ptr<TrackRun>& run) {
    const QUuid id = run->job.id;
    m_tracks.markAnalysingLoudness(id);
    auto streamer = ProcessStreamer::create(m_work);
    m_queue.registerRunner(streamer, id);
    const ProcessingOptions options = m_settings.processingOptions();
    runAnalysisPass(run->ffmpeg, run->file, options.silenceThreshold, streamer)
        .then(this, [this, run, id, streamer, options](const AnalysisPassResult& pass) {
            if (isCancelled(id)) {
                cancelTrack(run);
                return;
            }
            std::optional<AudioAnalysis> analysis;
            if (pass.measurement) {
                analysis = makeProcessingPlan(*pass.measurement, options).second;
                if (pass.measurement->duration > 0) {
                    const double seconds = pass.measurement->duration;
                    m_tracks.updateJob(id, [&](Job& j) { j.duration = seconds; });
                }
            }
            m_tracks.markDetectingTempoAndKey(id);
            // The tempo is estimated here whatever the setting says; the conversion honours it.
            startTempoFromPCM(pass.pcm, analysisSampleRate, streamer)
                .then(this, [this, run, id, analysis](std::optional<double> tempo) {
                    m_queue.checkpoint(id, [this, run, id, analysis, tempo](bool goOn) {
                        if (!goOn) {
                            cancelTrack(run);
                            return;
                        }
                        detectKey(run->ffmpeg, run->file, id, [this, run, id, analysis, tempo](std::optional<int> key) {
                            if (isCancelled(id)) {
                                cancelTrack(run);
                                return;
                            }
                            AudioAnalysis handed = analysis.value_or(AudioAnalysis{});
                            handed.bpm = tempo;
                            handed.key = key ? std::optional<qint64>(*key) : std::nullopt;
                            route(run, handed);
                        });
                    });
                });
        });
}

void ImportPipeline::route(const std::shared_ptr<TrackRun>& run, const std::optional<AudioAnalysis>& analysis) {
    const QUuid id = run->job.id;
    const Done finished = [this, run] { finishTrack(run); };
    if (Job::playableExtensions().contains(QFileInfo(run->file).suffix().toLower())) {
        takeOverFile(id, run->file, run->overrides, analysis, finished);
        return;
    }
    // The conversion measures again on its own, with the settings of this moment.
    convertTrack(id, run->file, run->overrides, run->scratch, run->ffmpeg, m_settings.processingOptions(), finished);
}

}  // namespace marovelle
