#include "library/store/DJMemoryAccounts.h"

#include <cmath>
#include <vector>

#include "library/model/Coding.h"

namespace marovelle {

namespace {

const QLatin1StringView local("local");

QString jobKey(const QUuid& id) {
    return QStringLiteral("job:") + coding::uuidText(id);
}

}  // namespace

DJMemoryAccounts::DJMemoryAccounts(TrackList& tracks, const Hooks& hooks, Clock& clock, Effects effects)
    : m_tracks(tracks),
      m_hooks(hooks),
      m_effects(std::move(effects)),
      m_flush(clock, [this] {
          if (m_effects.flushDue)
              m_effects.flushDue();
      }) {}

QString DJMemoryAccounts::activeAccountKey() const {
    if (m_hooks.signedInUser) {
        if (const auto user = m_hooks.signedInUser(); user && !user->isNull())
            return user->toString(QUuid::WithoutBraces).toLower();
    }
    return local;
}

QString DJMemoryAccounts::preparationKey(const Job& job) {
    if (job.audioIdentity && job.audioIdentity->isValid())
        return job.audioIdentity->sha256;
    return jobKey(job.id);
}

const PersonalPreparation* DJMemoryAccounts::recordOf(const Job& job, const QString& account) const {
    const auto accountIt = m_accounts.find(account);
    if (accountIt == m_accounts.end())
        return nullptr;
    auto it = accountIt->second.find(preparationKey(job));
    if (it == accountIt->second.end())
        it = accountIt->second.find(jobKey(job.id));
    return it == accountIt->second.end() ? nullptr : &it->second;
}

const DJMemory* DJMemoryAccounts::memoryOf(const Job& job, const QString& account) const {
    if (account != local) {
        const PersonalPreparation* record = recordOf(job, account);
        return record ? &record->memory : nullptr;
    }
    if (const auto pending = m_pending.constFind(job.id); pending != m_pending.cend())
        return pending->has_value() ? &**pending : nullptr;
    return job.dj ? &*job.dj : nullptr;
}

TrackFacts::Grid DJMemoryAccounts::gridOf(const TrackFacts& facts, const Job& job, const QString& account) const {
    if (account == local && m_pending.isEmpty())
        return facts.grid;
    return TrackFacts::Grid::of(memoryOf(job, account));
}

std::optional<DJMemory> DJMemoryAccounts::djMemory(const QUuid& trackID) const {
    const QString account = activeAccountKey();
    if (account != local)
        return accountMemory(trackID, account);
    if (const auto pending = m_pending.constFind(trackID); pending != m_pending.cend())
        return *pending;
    const Job* track = m_tracks.find(trackID);
    return track ? track->dj : std::nullopt;
}

void DJMemoryAccounts::setDJMemory(const DJMemory& memory, const QUuid& trackID, const std::optional<QString>& account) {
    const QString key = account.value_or(activeAccountKey());
    if (key != local) {
        storeAccountMemory(memory, trackID, key);
        return;
    }
    // An empty memory without tempo removes the track's memory; the tempo alone is kept.
    m_pending.insert(trackID, memory.isEmpty() && !memory.bpm ? std::nullopt : std::optional<DJMemory>(memory));
    m_flush.start(flushDelayMs);
    m_effects.memoryChanged();
}

std::optional<DJMemory> DJMemoryAccounts::accountMemory(const QUuid& trackID, const QString& account) const {
    const_cast<DJMemoryAccounts*>(this)->claimLegacyPreparation(account);
    const Job* track = m_tracks.find(trackID);
    const PersonalPreparation* record = track ? recordOf(*track, account) : nullptr;
    return record ? std::optional<DJMemory>(record->memory) : std::nullopt;
}

void DJMemoryAccounts::storeAccountMemory(const DJMemory& memory, const QUuid& trackID, const QString& account) {
    claimLegacyPreparation(account);
    const auto track = m_tracks.job(trackID);
    if (!track)
        return;
    std::optional<PersonalPreparation> previous;
    if (const PersonalPreparation* record = recordOf(*track, account))
        previous = *record;
    if (previous && previous->memory == memory && previous->identity == track->audioIdentity)
        return;
    PersonalPreparation record;
    record.identity = track->audioIdentity;
    record.memory = memory;
    record.revision = QUuid::createUuid();
    record.dirty = true;
    if (previous) {
        record.baseRevision = previous->baseRevision;
        record.conflict = previous->conflict;
    }
    m_accounts[account][preparationKey(*track)] = std::move(record);
    m_effects.saveSoon();
    if (m_hooks.scheduleDJPreparationSync)
        m_hooks.scheduleDJPreparationSync();
    m_effects.memoryChanged();
}

void DJMemoryAccounts::claimLegacyPreparation(const QString& account) {
    if (account == local || m_legacyOwner)
        return;
    flushPending();
    m_legacyOwner = account;
    auto records = m_accounts[account];
    for (const Job& j : m_tracks.jobs()) {
        if (!j.dj)
            continue;
        const QString key = preparationKey(j);
        if (records.contains(key))
            continue;
        PersonalPreparation record;
        record.identity = j.audioIdentity;
        record.memory = *j.dj;
        record.revision = QUuid::createUuid();
        record.dirty = true;
        records.emplace(key, std::move(record));
    }
    m_accounts[account] = std::move(records);
    m_effects.saveSoon();
}

void DJMemoryAccounts::rekeyPreparations(const QUuid& trackID, const std::optional<AudioIdentity>& previous) {
    const auto track = m_tracks.job(trackID);
    if (!track)
        return;
    const QString old = jobKey(trackID);
    const std::optional<AudioIdentity>& current = track->audioIdentity;
    for (auto& [account, records] : m_accounts) {
        const auto it = records.find(old);
        // Without a valid identity the track's key is still the "job:" one: the record stays.
        if (it == records.end() || !current || !current->isValid())
            continue;
        PersonalPreparation record = std::move(it->second);
        records.erase(it);
        // Made on other audio, or the digest already has its own record: dropped.
        if ((previous && previous != current) || records.contains(current->sha256))
            continue;
        record.identity = current;
        record.revision = QUuid::createUuid();
        record.baseRevision.reset();
        record.dirty = true;
        records.emplace(current->sha256, std::move(record));
    }
    m_effects.saveSoon();
    m_effects.memoryChanged();
}

void DJMemoryAccounts::markInherited(const QString& account, const QString& key) {
    auto& records = m_accounts[account];
    if (const auto it = records.find(key); it != records.end())
        it->second.inherited = true;
}

// ---------------------------------------------------------------- the buffer

void DJMemoryAccounts::setHolds(bool holds) {
    const bool was = m_holds;
    m_holds = holds;
    if (was && !holds)
        flushPending();
}

void DJMemoryAccounts::flushPending() {
    m_flush.stop();
    if (m_pending.isEmpty())
        return;
    const auto pending = std::exchange(m_pending, {});
    const auto& byID = m_tracks.byID();
    m_tracks.write([&](JobList::Draft& draft) {
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            const auto position = byID.constFind(it.key());
            if (position == byID.cend())
                continue;
            const std::optional<DJMemory>& memory = it.value();
            if (draft[size_t(*position)].dj == memory)
                continue;
            Job& j = draft.edit(size_t(*position));
            j.dj = memory;
            if (!memory)
                continue;
            // An automatic grid's tempo mends an analysis tempo of half or double the truth.
            if (j.analysis && j.analysis->bpm && memory->bpm && memory->gridIsManual == false) {
                const double a = *j.analysis->bpm;
                const double m = *memory->bpm;
                if (a > 0 && m > 0) {
                    const double ratio = m / a;
                    if (std::abs(ratio - 2) < 0.03 || std::abs(ratio - 0.5) < 0.008)
                        j.analysis->bpm = m;
                }
            }
        }
    });
}

JobList DJMemoryAccounts::withPending(const JobList& jobs) const {
    if (m_pending.isEmpty())
        return jobs;
    const auto& byID = m_tracks.byID();
    JobList::Draft draft(jobs);
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        const auto position = byID.constFind(it.key());
        if (position != byID.cend())
            draft.edit(size_t(*position)).dj = it.value();
    }
    return std::move(draft).finish();
}

void DJMemoryAccounts::forgetPending() {
    m_flush.stop();
    m_pending.clear();
}

void DJMemoryAccounts::restore(PreparationAccounts accounts, std::optional<QString> legacyOwner) {
    m_accounts = std::move(accounts);
    m_legacyOwner = std::move(legacyOwner);
}

}  // namespace marovelle
