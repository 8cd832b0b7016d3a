// Converting a file the library cannot play into the chosen output format: measure,
// tempo and key, encode, then place the result under a free name.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <expected>
#include <tuple>

#include "text/TextLookup.h"
#include "library/analysis/FfmpegAnalysisPass.h"
#include "library/analysis/FfmpegEncodePass.h"
#include "library/analysis/ProcessingPlan.h"
#include "library/import/FfmpegFailureMessage.h"
#include "library/import/FileTakeOver.h"
#include "library/import/ImportPipeline.h"
#include "library/import/OutputNaming.h"
#include "library/settings/AppSettings.h"
#include "platform/process/ProcessDataCollector.h"
#include "platform/process/ProcessStreamer.h"

namespace marovelle {

namespace {

std::optional<QString> coverIn(const QString& scratch) {
    static const QSet<QString> images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp")};
    const QDir folder(scratch);
    if (scratch.isEmpty() || !folder.exists())
        return std::nullopt;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
        if (images.contains(QFileInfo(name).suffix().toLower()))
            return folder.filePath(name);
    }
    return std::nullopt;
}

// ffmpeg may end with status 0 although the disk ran full; then the file is cut short.
std::optional<QString> unusableOutput(const QString& path, const QString& errorText) {
    if (errorText.contains(QLatin1StringView("No space left on device"), Qt::CaseInsensitive))
        return localizedText(QStringLiteral("Kein Speicherplatz mehr frei."));
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0)
        return ffmpegFailureMessage(errorText);
    return std::nullopt;
}

}  // namespace

struct ImportPipeline::Conversion {
    QUuid id;
    QString source;
    std::optional<TrackMeta> overrides;
    QString scratch;
    QString ffmpeg;
    ProcessingOptions options;
    Done done;

    double duration = 0;
    ProcessingPlan plan;
    std::optional<AudioAnalysis> analysis;
    QString folder;
    QString base;
    QString extension;
    QString temporary;                 // the encoder's output until it is placed
    std::optional<QString> sameName;   // a file already at the output name (`skipKnown`)
};

void ImportPipeline::finishConversion(const std::shared_ptr<Conversion>& c, const Job::State& state) {
    finishJob(c->id, state);
    if (auto done = std::exchange(c->done, nullptr))
        done();
}

void ImportPipeline::convertTrack(const QUuid& jobID, const QString& source, const std::optional<TrackMeta>& overrides,
                                  const QString& scratchFolder, const QString& ffmpeg, const ProcessingOptions& options,
                                  Done done) {
    auto c = std::make_shared<Conversion>();
    c->id = jobID;
    c->source = source;
    c->overrides = overrides;
    c->scratch = scratchFolder;
    c->ffmpeg = ffmpeg;
    c->options = options;
    c->done = std::move(done);
    m_queue.checkpoint(jobID, [this, c](bool goOn) {
        const std::optional<Job> job = goOn ? m_tracks.job(c->id) : std::nullopt;
        if (!job) {
            std::exchange(c->done, nullptr)();
            return;
        }
        m_tracks.markAnalysingLoudnessAndSilence(c->id);
        auto streamer = ProcessStreamer::create(m_work);
        m_queue.registerRunner(streamer, c->id);
        runAnalysisPass(c->ffmpeg, c->source, c->options.silenceThreshold, streamer)
            .then(this, [this, c, streamer](const AnalysisPassResult& pass) {
                if (isCancelled(c->id)) {
                    finishConversion(c, Job::State::cancelled);
                    return;
                }
                const std::optional<Job> job = m_tracks.job(c->id);
                c->duration = (c->overrides && c->overrides->duration) ? *c->overrides->duration
                                                                       : (job && job->duration ? *job->duration : 0);
                if (pass.measurement) {
                    std::tie(c->plan, c->analysis) = makeProcessingPlan(*pass.measurement, c->options);
                    if (pass.measurement->duration > 0)
                        c->duration = pass.measurement->duration;
                }
                if (!c->options.analyzeBPM) {
                    encode(c);
                    return;
                }
                conversionTempoAndKey(c, streamer, pass.pcm);
            });
    });
}

void ImportPipeline::conversionTempoAndKey(const std::shared_ptr<Conversion>& c,
                                           const std::shared_ptr<ProcessStreamer>& streamer,
                                           const std::shared_ptr<ProcessDataCollector>& pcm) {
    const QString tempoDetail = localizedText(QStringLiteral("Bestimme Tempo …"));
    m_tracks.updateJob(c->id, [&](Job& j) { j.detail = tempoDetail; });
    startTempoFromPCM(pcm, analysisSampleRate, streamer).then(this, [this, c](std::optional<double> tempo) {
        if (isCancelled(c->id)) {
            finishConversion(c, Job::State::cancelled);
            return;
        }
        if (!c->analysis)
            c->analysis = AudioAnalysis{};
        c->analysis->bpm = tempo;
        conversionKey(c);
    });
}

void ImportPipeline::conversionKey(const std::shared_ptr<Conversion>& c) {
    const QString keyDetail = localizedText(QStringLiteral("Bestimme Tonart …"));
    m_tracks.updateJob(c->id, [&](Job& j) { j.detail = keyDetail; });
    detectKey(c->ffmpeg, c->source, c->id, [this, c](std::optional<int> key) {
        c->analysis->key = key ? std::optional<qint64>(*key) : std::nullopt;
        encode(c);
    });
}

void ImportPipeline::encode(const std::shared_ptr<Conversion>& c) {
    m_queue.checkpoint(c->id, [this, c](bool goOn) {
        const std::optional<Job> job = goOn ? m_tracks.job(c->id) : std::nullopt;
        if (!job) {
            finishConversion(c, Job::State::cancelled);
            return;
        }
        c->folder = OutputNaming::outputFolder(*job, m_settings);
        QDir().mkpath(c->folder);
        c->base = OutputNaming::outputBaseName(*job, c->overrides, m_settings);
        c->extension = c->options.format.rawValue();
        const QString output = OutputNaming::outputPath(c->folder, c->base, c->extension);
        if (m_settings.skipKnown() && QFileInfo::exists(output))
            c->sameName = output;
        m_tracks.markConverting(c->id, c->options.format);

        TrackTags tags;
        tags.title = c->overrides && c->overrides->title ? *c->overrides->title : job->title;
        tags.artist = c->overrides && c->overrides->artist ? c->overrides->artist : job->channel;
        tags.album = c->overrides && c->overrides->album ? c->overrides->album : job->playlistTitle;
        tags.year = c->overrides ? c->overrides->year : std::nullopt;
        if (job->playlistIndex)
            tags.track = *job->playlistIndex;
        if (job->playlistCount)
            tags.trackCount = *job->playlistCount;
        tags.bpm = c->analysis ? c->analysis->bpm : std::nullopt;

        // Written under a scratch name beside its place and renamed when done, so that no
        // other track's file is ever overwritten.
        c->temporary = FileTakeOver::temporaryPath(c->folder, c->extension);
        auto streamer = ProcessStreamer::create(m_work);
        m_queue.registerRunner(streamer, c->id);
        QPointer<ImportPipeline> self(this);
        const QUuid id = c->id;
        auto progress = [self, id](double fraction) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, id, fraction] {
                    if (self && self->shouldPublishProgress(id, fraction >= 1.0))
                        self->m_tracks.setConversionProgress(id, fraction);
                },
                Qt::QueuedConnection);
        };
        encodeTrack(c->ffmpeg, c->source, coverIn(c->scratch), c->temporary, tags, c->plan, c->duration, c->options,
                    streamer, std::move(progress))
            .then(this, [this, c, streamer](const ProcessResult& result) {
                m_queue.releaseRunner(streamer, c->id);
                // Progress reports queued before the end go first.
                QMetaObject::invokeMethod(
                    this, [this, c, result] { encoded(c, result.status, result.errorText); }, Qt::QueuedConnection);
            });
    });
}

void ImportPipeline::encoded(const std::shared_ptr<Conversion>& c, int status, const QString& errorText) {
    if (isCancelled(c->id)) {
        QFile::remove(c->temporary);
        finishConversion(c, Job::State::cancelled);
        return;
    }
    if (status != 0) {
        QFile::remove(c->temporary);
        finishConversion(c, Job::State::failedWith(ffmpegFailureMessage(errorText)));
        return;
    }
    if (const auto failure = unusableOutput(c->temporary, errorText)) {
        QFile::remove(c->temporary);
        finishConversion(c, Job::State::failedWith(*failure));
        return;
    }
    if (!c->sameName) {
        placeConversion(c);
        return;
    }
    // A file of the same name counts as this track only when it holds the same audio.
    using Pair = std::pair<std::optional<AudioIdentity>, std::optional<AudioIdentity>>;
    inBackground<Pair>([fresh = c->temporary, existing = *c->sameName] {
        return Pair{identityAndTagsOfFile(fresh).first, identityAndTagsOfFile(existing).first};
    }).then(this, [this, c](const Pair& identities) {
        const auto& [fresh, existing] = identities;
        if (!fresh || !existing || *fresh != *existing || !QFileInfo::exists(*c->sameName)) {
            placeConversion(c);
            return;
        }
        QFile::remove(c->temporary);
        const QString known = localizedText(QStringLiteral("War schon vorhanden"));
        m_tracks.updateJob(c->id, [&](Job& j) {
            j.outputPath = *c->sameName;
            j.detail = known;
        });
        finishConversion(c, Job::State::done);
    });
}

void ImportPipeline::placeConversion(const std::shared_ptr<Conversion>& c) {
    using Move = std::expected<QString, QString>;
    inBackground<Move>([c] {
        return FileTakeOver::moveToFreeName(c->temporary, c->folder, c->base, c->extension);
    }).then(this, [this, c](const Move& moved) {
        if (!moved) {
            QFile::remove(c->temporary);
            finishConversion(c, Job::State::failedWith(FileTakeOver::failureMessage(moved.error())));
            return;
        }
        const QString output = *moved;
        m_tracks.updateJob(c->id, [&](Job& j) {
            j.outputPath = output;
            j.analysis = c->analysis;
        });
        readIdentityAndTags(output, [this, c](IdentityAndTags read) {
            m_queue.checkpoint(c->id, [this, c, read](bool goOn) {
                if (!goOn) {
                    finishConversion(c, Job::State::cancelled);
                    return;
                }
                m_tracks.setIdentityAndImportedTags(c->id, read.first, read.second);
                finishConversion(c, Job::State::done);
            });
        });
    });
}

}  // namespace marovelle
