#include "library/import/AddInDownloadImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QUrl>

#include <cmath>
#include <set>

#include "text/TextLookup.h"
#include "library/addins/SourceURL.h"
#include "library/import/ImportQueue.h"
#include "library/model/Coding.h"
#include "library/model/ComposedMessage.h"
#include "library/model/Formatting.h"
#include "library/settings/AppSettings.h"
#include "platform/files/FileSystem.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {

struct Move {
    QString from;
    QString to;
};

struct Staging {
    std::vector<QString> staged;  // targets moved so far, in order
    std::optional<QString> error;
};

// Moves the delivered files into their staging subfolders, in order, until one fails.
Staging stage(const std::vector<Move>& moves) {
    Staging result;
    for (const Move& move : moves) {
        if (auto created = FileSystem::createPrivateFolder(QFileInfo(move.to).path()); !created) {
            result.error = created.error().description();
            return result;
        }
        QFile file(move.from);
        if (!file.rename(move.to)) {
            result.error = file.errorString();
            return result;
        }
        result.staged.push_back(move.to);
    }
    return result;
}

void removeFiles(const std::vector<QString>& paths) {
    for (const QString& path : paths)
        QFile::remove(path);
}

// A count of bytes as a file size: decimal units, more digits for larger units.
QString byteCountText(double value) {
    const double bytes = std::isfinite(value) && value > 0 ? std::trunc(std::min(value, 9.0e18)) : 0.0;
    if (bytes < 1000)
        return localizedText(QStringLiteral("{0} Byte"), {QString::number(qint64(bytes))});
    struct Unit {
        double size;
        const char* name;
        int digits;
    };
    static const Unit units[] = {{1e12, "TB", 2}, {1e9, "GB", 2}, {1e6, "MB", 1}, {1e3, "KB", 0}};
    for (const Unit& unit : units) {
        if (bytes >= unit.size)
            return formatLocalizedNumber(unit.digits, bytes / unit.size) + u' ' + QLatin1StringView(unit.name);
    }
    return {};
}

}  // namespace

struct AddInDownloadImport::Run {
    QUuid id;
    bool live = false;
    QPromise<void> promise;
    std::optional<Job> placeholder;  // as it stood after the add-in's run
    std::vector<Job> jobs;
    std::vector<QString> staged;
};

AddInDownloadImport::AddInDownloadImport(ImportQueue& queue, ImportTracks& tracks, AddInManager& addIns,
                                         BackgroundWork& work, Pipeline pipeline, QObject* parent)
    : QObject(parent), m_queue(&queue), m_tracks(tracks), m_addIns(addIns), m_work(work), m_pipeline(std::move(pipeline)) {}

QString AddInDownloadImport::stagingFolder(const QUuid& jobID) {
    return AppSettings::dataFolder() + QStringLiteral("/AddInImports/") + coding::uuidText(jobID);
}

void AddInDownloadImport::discardAddInStaging(const Job& job) {
    if (!job.isImport)
        return;
    const QString root = QFileInfo(QDir(AppSettings::dataFolder()).filePath(QStringLiteral("AddInImports")))
                             .canonicalFilePath();
    const QString folder =
        QFileInfo(QDir(root).filePath(coding::uuidText(job.id))).canonicalFilePath();
    // Only a real folder of the staging area: a link pointing elsewhere is never emptied.
    if (root.isEmpty() || folder.isEmpty() || QFileInfo(folder).absolutePath() != root)
        return;
    if (QFileInfo(QFileInfo(job.url).canonicalFilePath()).absolutePath() != folder)
        return;
    QDir(folder).removeRecursively();
}


int AddInDownloadImport::queueAddInItems(const std::vector<AddInCatalogItem>& items, const AddInCatalog& catalog,
                                         const InstalledAddIn& addIn, const QUuid& grant, bool live,
                                         const std::optional<QUuid>& playlistID) {
    if (!m_queue)
        return 0;
    const Queueing to{*m_queue, m_tracks, m_addIns,
                      m_pipeline.addInProviders ? m_pipeline.addInProviders() : m_addIns.installed(),
                      m_pipeline.addLiveRequest};
    return queueAddInItems(to, items, catalog, addIn, grant, live, playlistID);
}

int AddInDownloadImport::queueAddInItems(const Queueing& to, const std::vector<AddInCatalogItem>& items,
                                         const AddInCatalog& catalog, const InstalledAddIn& addIn, const QUuid& grant,
                                         bool live, const std::optional<QUuid>& playlistID) {
    if (items.empty() || items.size() > maxItems)
        return 0;
    std::set<QString> links;
    for (const AddInCatalogItem& item : items) {
        if (!links.insert(item.sourceURL).second)
            return 0;
        const auto url = validatedSourceURL(item.sourceURL);
        const auto& hosts = addIn.manifest.sourceHosts;
        if (!item.isAvailable || !url ||
            std::find(hosts.begin(), hosts.end(), url->host().toLower()) == hosts.end())
            return 0;
    }
    if (std::none_of(to.providers.begin(), to.providers.end(),
                     [&](const InstalledAddIn& a) { return a.id == addIn.id && a.enabled; }))
        return 0;
    if (live) {
        int open = 0;
        for (const Job& job : to.tracks.jobs()) {
            if (job.state.isOpen() && (to.queue.liveRequests().contains(job.id) || to.queue.liveJobs().contains(job.id)))
                ++open;
        }
        if (open + qsizetype(items.size()) > liveLimit)
            return 0;
    }

    std::vector<Job> placeholders;
    std::vector<QUuid> ids;
    const int count = int(items.size());
    for (int i = 0; i < count; ++i) {
        const AddInCatalogItem& item = items[size_t(i)];
        Job placeholder = Job::make(item.sourceURL, item.title);
        placeholder.artist = item.artist;
        placeholder.duration = item.duration;
        if (item.artworkURL) {
            const QUrl artwork(*item.artworkURL, QUrl::StrictMode);
            if (artwork.isValid() && !artwork.isEmpty())
                placeholder.thumbnailURL = artwork;
        }
        placeholder.progress = 0;
        placeholder.detail = addIn.manifest.name;
        placeholder.isPlaceholder = true;
        if (catalog.collectionID) {
            placeholder.playlistID = catalog.collectionID;
            placeholder.playlistTitle = catalog.title;
            placeholder.playlistIndex = i + 1;
            placeholder.playlistCount = count;
        }
        to.addIns.storeGrant(placeholder.id, grant);
        if (live && to.addLiveRequest)
            to.addLiveRequest(placeholder.id);
        ids.push_back(placeholder.id);
        placeholders.push_back(std::move(placeholder));
    }
    to.tracks.writeJobs([&](JobList::Draft& draft) {
        for (Job& placeholder : placeholders)
            draft.append(std::move(placeholder));
    }, true);
    if (playlistID)
        to.tracks.addToPlaylist(ids, *playlistID);
    to.queue.startQueuedJobs();
    return count;
}

QFuture<void> AddInDownloadImport::importThroughAddIn(const Job& job, const QString& sourceURL, bool live) {
    auto run = std::make_shared<Run>();
    run->id = job.id;
    run->live = live;
    QFuture<void> future = run->promise.future();
    run->promise.start();

    QFuture<AddInManager::DeliveredFiles> delivery;
    if (m_pipeline.importFromAddIn) {
        delivery = m_pipeline.importFromAddIn(sourceURL, job.id);
    } else {
        delivery = m_addIns.runImport(sourceURL, job.id,
                                      [self = QPointer<AddInDownloadImport>(this), id = job.id](
                                          const AddInDownloadProgress& progress) {
                                          if (self)
                                              self->addInProgress(progress, id);
                                      });
    }
    const auto failed = [this, run](const AddInFailure& error) {
        // A run that failed before its child started leaves its request folder to us.
        m_addIns.finish(run->id);
        if (m_pipeline.finishJob)
            m_pipeline.finishJob(run->id, error.cancelled ? Job::State(Job::State::cancelled)
                                                         : Job::State::failedWith(error.message));
        endRun(run);
    };
    delivery
        .then(this,
              [this, run, failed](const AddInManager::DeliveredFiles& files) {
                  if (!files) {
                      failed(files.error());
                      return;
                  }
                  if (!m_queue) {
                      endRun(run);
                      return;
                  }
                  m_queue->checkpoint(run->id, [this, run, files = *files](bool go) {
                      if (!go || !m_queue) {
                          // Whoever stopped the job has set its state; the files go with the folder.
                          m_addIns.finish(run->id);
                          endRun(run);
                          return;
                      }
                      run->placeholder = m_tracks.job(run->id);
                      std::vector<Move> moves;
                      for (qsizetype i = 0; i < files.size(); ++i) {
                          const QFileInfo delivered(files[i]);
                          Job job = Job::make(QString(), delivered.completeBaseName());
                          if (i == 0)
                              job.id = run->id;
                          job.progress = 0;
                          moves.push_back({files[i], stagingFolder(job.id) + u'/' + delivered.fileName()});
                          run->jobs.push_back(std::move(job));
                      }
                      m_work.run(BackgroundWork::Priority::background, [moves] { return stage(moves); }).then(this, [this, run](const Staging& staging) {
                          run->staged = staging.staged;
                          if (staging.error) {
                              m_addIns.finish(run->id);
                              removeFiles(run->staged);
                              if (m_pipeline.finishJob)
                                  m_pipeline.finishJob(run->id, Job::State::failedWith(*staging.error));
                              endRun(run);
                              return;
                          }
                          staged(run);
                      });
                  });
              })
        .onCanceled(this, [failed] { failed(AddInFailure::cancellation()); });
    return future;
}

void AddInDownloadImport::staged(const std::shared_ptr<Run>& run) {
    for (size_t i = 0; i < run->jobs.size(); ++i) {
        Job& job = run->jobs[i];
        job.url = run->staged[i];
        job.isImport = true;
        job.state = Job::State::queued;
        if (const auto& placeholder = run->placeholder) {
            job.playlistID = placeholder->playlistID;
            job.playlistTitle = placeholder->playlistTitle;
            job.playlistIndex = placeholder->playlistIndex;
            job.playlistCount = placeholder->playlistCount;
            job.thumbnailURL = placeholder->thumbnailURL;
            job.artist = placeholder->artist;
            if (!placeholder->title.isEmpty())
                job.title = placeholder->title;
        }
    }
    if (!m_queue) {
        endRun(run);
        return;
    }
    m_queue->checkpoint(run->id, [this, run](bool go) {
        if (go && m_queue && m_tracks.find(run->id))
            place(run);
        else
            removeFiles(run->staged);
        m_addIns.finish(run->id);
        endRun(run);
    });
}

void AddInDownloadImport::place(const std::shared_ptr<Run>& run) {
    const JobList& jobs = m_tracks.jobs();
    const auto it = std::ranges::find(jobs, run->id, &Job::id);
    if (it == jobs.end())
        return;
    const size_t at = size_t(it - jobs.begin());
    if (run->live && m_pipeline.replaceLiveRequest) {
        std::vector<QUuid> ids;
        for (const Job& job : run->jobs)
            ids.push_back(job.id);
        m_pipeline.replaceLiveRequest(run->id, ids);
    }
    m_tracks.writeJobs([&](JobList::Draft& draft) {
        draft.erase(at);
        draft.insert(at, JobList(run->jobs));
    }, true);
}

void AddInDownloadImport::endRun(const std::shared_ptr<Run>& run) {
    run->promise.finish();
}

void AddInDownloadImport::addInProgress(const AddInDownloadProgress& progress, const QUuid& jobID) {
    if (!m_queue || (m_pipeline.isCancelled && m_pipeline.isCancelled(jobID)))
        return;
    const auto job = m_tracks.job(jobID);
    if (!job)
        return;
    const Job::State::Case state =
        progress.phase == QLatin1StringView("converting") ? Job::State::converting : Job::State::downloading;
    const bool force = state != job->state.kind || (progress.fraction && *progress.fraction >= 1.0);
    if (m_pipeline.shouldPublishProgress && !m_pipeline.shouldPublishProgress(jobID, force))
        return;
    const QString detail = progressDetail(progress);
    m_tracks.updateJob(jobID, [&](Job& j) {
        j.state = state;
        j.progress = progress.fraction.value_or(-1.0);
        j.detail = detail;
    });
}

QString AddInDownloadImport::progressDetail(const AddInDownloadProgress& progress) {
    QStringList parts;
    if (progress.downloaded && progress.total)
        parts.append(byteCountText(*progress.downloaded) + QStringLiteral(" / ") + byteCountText(*progress.total));
    if (progress.speed)
        parts.append(byteCountText(*progress.speed) + QStringLiteral("/s"));
    if (progress.eta) {
        const double eta = std::isfinite(*progress.eta) ? std::clamp(*progress.eta, 0.0, 1.0e9) : 0.0;
        parts.append(
            ComposedMessage().literal(QStringLiteral("Noch ")).appendLocalizedIntArgument(qint64(eta)).literal(
                QStringLiteral(" s")).finish());
    }
    if (parts.isEmpty())
        return progress.phase == QLatin1StringView("converting")
                   ? localizedText(QStringLiteral("Audio wird vorbereitet …"))
                   : localizedText(QStringLiteral("Verbindung wird hergestellt …"));
    return parts.join(QStringLiteral(" · "));
}

}  // namespace marovelle
