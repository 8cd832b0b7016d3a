#include "audio/stems/StemService.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "audio/core/TrackAudio.h"
#include "platform/process/ProcessStreamer.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

StemFailure failure(const QString& german) { return {localizedText(german)}; }
QString paceKey(StemAudio::Quality quality, const char* arch = "-arm64") {
    return StemAudio::rawName(quality) + QLatin1String(arch);
}
double roundHalfAway(double v) { return std::round(v); }

}  // namespace

StemService::StemService(Services services, QObject* parent) : QObject(parent), m_services(std::move(services)) {
    QSettings& d = m_services.defaults;
    m_automatic = d.value(QStringLiteral("stemsAutomatic"), false).toBool();
    m_preferredQuality = d.value(QStringLiteral("stemsQuality")).toString() == u"studio" ? StemAudio::Quality::studio
                                                                                          : StemAudio::Quality::balanced;
    const QFileInfo python(QDir(runtimeFolder()).filePath(QStringLiteral("bin/python3")));
    m_installed = python.isFile() && python.isExecutable() && QFileInfo::exists(QDir(runtimeFolder()).filePath(QStringLiteral("ready-v1")));
    for (const auto q : {StemAudio::Quality::balanced, StemAudio::Quality::studio}) {
        for (const char* arch : {"-arm64", "-x86_64"}) {
            const double pace = d.value(QStringLiteral("stemsPace-") + paceKey(q, arch), 0.0).toDouble();
            if (pace > 0)
                m_measuredPace[paceKey(q, arch)] = pace;
        }
    }
    // Work folders of a run the program did not see end would lie there for good.
    const QDir stems(QDir(m_services.dataFolder).filePath(QStringLiteral("Stems")));
    for (const QString& stale : stems.entryList({QStringLiteral("preparing-*")}, QDir::Dirs | QDir::Hidden))
        QDir(stems.filePath(stale)).removeRecursively();
}

StemService::~StemService() { quit(); }

void StemService::quit() {
    if (m_runner) {
        m_cancelled = true;
        m_runner->cancel();
    }
}

QString StemService::runtimeFolder() const {
    return QDir(m_services.dataFolder).filePath(QStringLiteral("StemEngine-4.1.0"));
}

std::vector<StemService::JobInfo> StemService::jobs() const {
    std::vector<JobInfo> out;
    if (m_active)
        out.push_back(m_active->info);
    for (const auto& job : m_pending)
        out.push_back(job->info);
    return out;
}

void StemService::setAutomatic(bool automatic) {
    m_automatic = automatic;
    m_services.defaults.setValue(QStringLiteral("stemsAutomatic"), automatic);
    emit changed();
}

void StemService::setPreferredQuality(StemAudio::Quality quality) {
    m_preferredQuality = quality;
    m_services.defaults.setValue(QStringLiteral("stemsQuality"), StemAudio::rawName(quality));
    emit changed();
}

QString StemService::normalized(const QString& source) const {
    const QString canonical = QFileInfo(source).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(source).absoluteFilePath()) : canonical;
}

void StemService::prepare(std::shared_ptr<TrackAudio> audio, const QUuid& trackID, StemAudio::Quality quality,
                          const QString& title, Origin origin, std::function<void(Result)> done) {
    const auto refuse = [&](StemFailure f) { done(std::unexpected(std::move(f))); };
    if (m_tagEditing.contains(normalized(audio->url())))
        return refuse(failure(MV_TEXT("Die Tags dieses Titels werden gerade gespeichert. Bitte anschließend erneut vorbereiten.")));
    if (!m_installed)
        return refuse(failure(MV_TEXT("Bitte zuerst die lokale Stem-Engine einrichten.")));
    const qint64 frames = audio->decoded()->load(std::memory_order_acquire);
    if (!audio->isComplete() || frames < 1)
        return refuse(failure(MV_TEXT("Der Titel wird noch geladen.")));
    if (frames * StemAudio::bytesPerFrame > StemAudio::memoryBudget(m_services.physicalMemory))
        return refuse(failure(MV_TEXT("Dieser Titel benötigt zu viel Stem-Speicher. Bitte einen kürzeren Titel verwenden.")));
    const auto key = StemAudio::cacheFolder(audio->url(), quality, m_services.dataFolder);
    if (!key)
        return refuse(key.error());

    std::shared_ptr<Job> job;
    if (m_active && m_active->key == *key)
        job = m_active;
    for (const auto& pending : m_pending) {
        if (!job && pending->key == *key)
            job = pending;
    }
    if (job) {
        if (std::find(job->info.trackIDs.begin(), job->info.trackIDs.end(), trackID) == job->info.trackIDs.end())
            job->info.trackIDs.push_back(trackID);
        if (origin == Origin::deck && job->info.origin == Origin::batch) {
            job->info.origin = Origin::deck;
            const auto at = std::find(m_pending.begin(), m_pending.end(), job);
            if (at != m_pending.end() && at != m_pending.begin()) {
                m_pending.erase(at);
                queue(job);
            }
        }
        job->listeners.push_back(std::move(done));
    } else {
        const size_t limit = origin == Origin::deck ? 3 : 400;
        if (m_pending.size() >= limit)
            return refuse(origin == Origin::deck
                              ? failure(MV_TEXT("Drei Titel warten bereits. Bitte nach der nächsten Trennung erneut versuchen."))
                              : failure(MV_TEXT("Die Vorbereitungsliste ist voll. Bitte einen Teil abwarten oder abbrechen.")));
        job = std::make_shared<Job>();
        job->info = {QUuid::createUuid(), {trackID}, title, quality, origin,
                     audio->sampleRate() > 0 ? double(frames) / audio->sampleRate() : 0.0};
        job->audio = std::move(audio);
        job->key = *key;
        job->listeners.push_back(std::move(done));
        queue(job);
    }
    emit changed();
    startNext();
}

void StemService::queue(const std::shared_ptr<Job>& job) {
    if (job->info.origin == Origin::batch) {
        m_pending.push_back(job);
        return;
    }
    const auto firstBatch = std::find_if(m_pending.begin(), m_pending.end(),
                                         [](const auto& j) { return j->info.origin == Origin::batch; });
    m_pending.insert(firstBatch, job);
}

void StemService::startNext() {
    if (m_busy || m_active || m_pending.empty())
        return;
    const Stance stance = m_services.stance();
    if ((stance == Stance::protective || stance == Stance::critical) && m_pending.front()->info.origin == Origin::batch) {
        if (!m_held || m_holdReason != m_services.stanceReason()) {
            m_held = true;
            m_holdReason = m_services.stanceReason();
            emit changed();
        }
        return;
    }
    m_held = false;
    m_holdReason.clear();
    m_active = m_pending.front();
    m_pending.pop_front();
    m_busy = true;
    m_owner = m_active->info.trackIDs.front();
    m_cancelled = false;
    m_error.reset();
    m_progress = 0;
    m_status = localizedText(MV_TEXT("Audio wird vorbereitet …"));
    m_runID = QUuid::createUuid();
    m_startedAt = m_services.clock.now();
    m_heldSeconds = 0;
    m_heldSince.reset();
    emit changed();
    runJob(m_active);
}

void StemService::complete(const std::shared_ptr<Job>& job, Result result) {
    if (m_cancelled && result)
        result = std::unexpected(StemFailure{localizedText(MV_TEXT("Abgebrochen")), true});
    if (result)
        recordPace(*job);
    m_runID = QUuid::createUuid();
    m_runner.reset();
    m_busy = false;
    m_owner.reset();
    m_active.reset();
    m_startedAt.reset();
    m_heldSince.reset();
    emit changed();
    for (auto& listener : job->listeners)
        listener(result);
    startNext();
}

void StemService::cancel(const std::optional<QUuid>& trackID) {
    if (!trackID) {
        stopCurrentRun();
        return;
    }
    const auto contains = [&](const std::shared_ptr<Job>& j) {
        return std::find(j->info.trackIDs.begin(), j->info.trackIDs.end(), *trackID) != j->info.trackIDs.end();
    };
    std::vector<std::shared_ptr<Job>> removed;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (contains(*it)) {
            removed.push_back(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    emit changed();
    for (const auto& job : removed)
        for (auto& listener : job->listeners)
            listener(std::unexpected(StemFailure{localizedText(MV_TEXT("Abgebrochen")), true}));
    if (m_active && contains(m_active))
        stopCurrentRun();
}

void StemService::stopCurrentRun() {
    m_cancelled = true;
    if (m_runner)
        m_runner->cancel();
    setStatus(localizedText(MV_TEXT("Wird abgebrochen …")));
}

std::expected<void, QString> StemService::beginTagEditing(const QString& source) {
    const QString path = normalized(source);
    if (isPreparing(source) || m_tagEditing.contains(path))
        return std::unexpected(localizedText(MV_TEXT(
            "Für diesen Titel läuft bereits eine Stem-Vorbereitung oder Tag-Änderung. Bitte danach speichern; deine Eingaben bleiben erhalten.")));
    m_tagEditing.insert(path);
    return {};
}

void StemService::endTagEditing(const QString& source) { m_tagEditing.remove(normalized(source)); }

bool StemService::isPreparing(const QString& source) const {
    const QString path = normalized(source);
    const auto same = [&](const std::shared_ptr<Job>& j) { return j && normalized(j->audio->url()) == path; };
    return same(m_active) || std::any_of(m_pending.begin(), m_pending.end(), same);
}

std::optional<int> StemService::jobIndex(const std::optional<QUuid>& trackID) const {
    if (!trackID)
        return std::nullopt;
    const std::vector<JobInfo> all = jobs();
    for (size_t i = 0; i < all.size(); ++i) {
        if (std::find(all[i].trackIDs.begin(), all[i].trackIDs.end(), *trackID) != all[i].trackIDs.end())
            return int(i);
    }
    return std::nullopt;
}

void StemService::applyStance(Stance stance) {
    const bool quiet = stance == Stance::protective || stance == Stance::critical;
    if (quiet && m_active && m_active->info.origin == Origin::batch) {
        if (m_held)
            return;
        if (m_runner)
            m_runner->pause();
        m_heldSince = m_services.clock.now();
        m_held = true;
        m_holdReason = m_services.stanceReason();
        emit changed();
        return;
    }
    if (m_held) {
        if (m_heldSince)
            m_heldSeconds += double(m_services.clock.now() - *m_heldSince) / 1000.0;
        m_heldSince.reset();
        if (m_runner)
            m_runner->resume();
        m_held = false;
        m_holdReason.clear();
        emit changed();
    }
    startNext();
}

double StemService::netElapsed() const {
    if (!m_startedAt)
        return 0;
    const qint64 now = m_services.clock.now();
    double elapsed = double(now - *m_startedAt) / 1000.0 - m_heldSeconds;
    if (m_heldSince)
        elapsed -= double(now - *m_heldSince) / 1000.0;
    return elapsed;
}

void StemService::recordPace(const Job& job) {
    if (!m_startedAt || job.info.seconds <= 1.0)
        return;
    const double elapsed = netElapsed();
    if (elapsed <= 0.5)
        return;
    const double pace = elapsed / job.info.seconds;
    if (!std::isfinite(pace) || pace <= 0 || pace >= 600)
        return;
    const QString key = paceKey(job.info.quality);
    const auto old = m_measuredPace.find(key);
    const double value = old != m_measuredPace.end() ? old->second + (pace - old->second) * 0.4 : pace;
    m_measuredPace[key] = value;
    m_services.defaults.setValue(QStringLiteral("stemsPace-") + key, value);
}

std::optional<double> StemService::estimatedSeconds(StemAudio::Quality quality, double seconds) const {
    if (seconds <= 0)
        return std::nullopt;
    if (const auto own = m_measuredPace.find(paceKey(quality)); own != m_measuredPace.end())
        return seconds * own->second;
    const auto other = StemAudio::Quality(quality == StemAudio::Quality::studio ? 0 : 1);
    if (const auto it = m_measuredPace.find(paceKey(other)); it != m_measuredPace.end())
        return quality == StemAudio::Quality::studio ? 9 * seconds * it->second : seconds * it->second / 9;
    return std::nullopt;
}

std::optional<double> StemService::secondsLeft() const {
    if (!m_active)
        return std::nullopt;
    if (m_startedAt && m_progress > 0.2) {
        const double e = netElapsed();
        if (e <= 0)
            return std::nullopt;
        return std::max(e / m_progress - e, 0.0);
    }
    return estimatedSeconds(m_active->info.quality, m_active->info.seconds);
}

QString StemService::durationText(double seconds) {
    seconds = std::max(0.0, seconds);
    if (seconds < 60)
        return localizedText(QStringLiteral("{0} s"), {QString::number(qint64(roundHalfAway(seconds)))});
    const qint64 m = qint64(roundHalfAway(seconds / 60));
    if (m > 59)
        return localizedText(QStringLiteral("{0} h {1} min"), {QString::number(m / 60), QString::number(m % 60)});
    return localizedText(QStringLiteral("{0} min"), {QString::number(std::max<qint64>(1, m))});
}

std::optional<QString> StemService::resourceURL(const QString& name) const {
    const QString path = QDir(m_services.resourceFolder).filePath(QStringLiteral("Stems/") + name);
    if (QFileInfo::exists(path))
        return path;
    return std::nullopt;
}

void StemService::setStatus(const QString& status) {
    if (m_status == status)
        return;
    m_status = status;
    emit changed();
}

}  // namespace marovelle
