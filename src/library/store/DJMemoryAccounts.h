#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

#include "library/model/DJMemory.h"
#include "library/model/LibrarySnapshot.h"
#include "library/store/TrackFacts.h"
#include "library/store/TrackList.h"
#include "platform/work/ClockTimer.h"

namespace marovelle {

// The DJ preparation of the library's tracks (cues, grid, loops): the tracks' own memory,
// whose edits wait in a buffer before they reach the track list, and the preparation of each
// signed-in account, keyed by the audio it was made on. The tracks' own memory is the
// account "local". Main thread only.
class DJMemoryAccounts {
public:
    using PreparationAccounts = LibrarySnapshot::PreparationAccounts;

    // What the memory needs of the layers above, set when the application is wired.
    struct Hooks {
        // The signed-in community user; none when nobody is signed in.
        std::function<std::optional<QUuid>()> signedInUser;
        // The preparation sync, after an account's preparation changed.
        std::function<void()> scheduleDJPreparationSync;
    };
    // What a change of the memory sets off in the store.
    struct Effects {
        std::function<void()> saveSoon;
        // The grid counters read the memory.
        std::function<void()> memoryChanged;
        // Buffered edits waited long enough.
        std::function<void()> flushDue;
    };

    static constexpr int flushDelayMs = 2500;

    // `hooks` must outlive the memory.
    DJMemoryAccounts(TrackList& tracks, const Hooks& hooks, Clock& clock, Effects effects);

    // The signed-in user's id in lower case, or "local".
    QString activeAccountKey() const;
    // The track's key among an account's preparations: its identity's hash when valid, else
    // "job:" + its id.
    static QString preparationKey(const Job& job);

    // The memory a walk over the tracks reads for one of them under `account` (the active
    // one); valid until the memory or the tracks change.
    const DJMemory* memoryOf(const Job& job, const QString& account) const;
    // The same, for the grid only: read from the track's facts unless an edit waits for it or
    // the account is not "local".
    TrackFacts::Grid gridOf(const TrackFacts& facts, const Job& job, const QString& account) const;
    std::optional<DJMemory> djMemory(const QUuid& trackID) const;
    // The tracks' own memory goes through the buffer; an account's is stored at once.
    void setDJMemory(const DJMemory& memory, const QUuid& trackID, const std::optional<QString>& account = {});
    // The first read under an account takes over the tracks' own preparation.
    std::optional<DJMemory> accountMemory(const QUuid& trackID, const QString& account) const;
    void storeAccountMemory(const DJMemory& memory, const QUuid& trackID, const QString& account);
    // Hands the tracks' own preparation to the first signed-in account, once per library.
    void claimLegacyPreparation(const QString& account);
    // A track's record moves from its "job:" key to its identity's, when it has a valid one now.
    void rekeyPreparations(const QUuid& trackID, const std::optional<AudioIdentity>& previous);
    // A record shared with the account by someone else.
    void markInherited(const QString& account, const QString& key);

    // --- the buffer of the tracks' own memory
    const QHash<QUuid, std::optional<DJMemory>>& pending() const { return m_pending; }
    bool holds() const { return m_holds; }
    // Cleared by the DJ mode's end: pending edits are applied at once.
    void setHolds(bool holds);
    // Applies the buffered edits to the tracks in one write.
    void flushPending();
    // The tracks with the buffered edits in place, for a save while they are held.
    JobList withPending(const JobList& jobs) const;
    // A track whose audio changed: its buffered edit belonged to the old audio.
    void dropPending(const QUuid& trackID) { m_pending.remove(trackID); }
    // Edits of a library about to be replaced.
    void forgetPending();

    // --- what the document holds
    const PreparationAccounts& accounts() const { return m_accounts; }
    const std::optional<QString>& legacyOwner() const { return m_legacyOwner; }
    // The preparation of a loaded library.
    void restore(PreparationAccounts accounts, std::optional<QString> legacyOwner);

private:
    const PersonalPreparation* recordOf(const Job& job, const QString& account) const;

    TrackList& m_tracks;
    const Hooks& m_hooks;
    Effects m_effects;
    PreparationAccounts m_accounts;
    std::optional<QString> m_legacyOwner;
    QHash<QUuid, std::optional<DJMemory>> m_pending;
    bool m_holds = false;
    ClockTimer m_flush;
};

}  // namespace marovelle
