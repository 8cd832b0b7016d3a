#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/addins/AddInCatalog.h"
#include "library/addins/InstalledAddIn.h"
#include "library/formats/RekordboxExport.h"
#include "library/formats/RekordboxImport.h"
#include "library/formats/TagWriter.h"
#include "library/import/ImportQueue.h"
#include "library/import/ImportTracks.h"
#include "library/maintenance/LibraryBackups.h"
#include "library/maintenance/LibraryOverview.h"
#include "library/maintenance/LibraryRelink.h"
#include "library/model/AudioFormat.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/model/LibraryCounts.h"
#include "library/model/LibrarySnapshot.h"
#include "library/model/PlaylistOrigin.h"
#include "library/model/SocialTrack.h"
#include "library/model/TrackPreparation.h"
#include "library/model/UserPlaylist.h"
#include "library/store/AnalysisScheduler.h"
#include "library/store/DJMemoryAccounts.h"
#include "library/store/LibraryDocument.h"
#include "library/store/LibraryPlaylists.h"
#include "library/store/TrackList.h"
#include "platform/work/Clock.h"
#include "platform/work/ClockTimer.h"

namespace marovelle {

class AddInManager;
class AppSettings;
class BackgroundWork;
class ProcessStreamer;

// The one object views and callers talk to about the library. It delegates to its owners:
//   TrackList          the tracks and import jobs, their revision and id index, one write path;
//   LibraryDocument    "library.json": the read at start, the debounced save, restores;
//   LibraryPlaylists   user playlists, folders and smart playlists;
//   DJMemoryAccounts   the DJ memory of the tracks and of each account;
//   ImportQueue        the import queue (it reaches the tracks through ImportTracks);
//   AnalysisScheduler  the background analysis pass.
// What is left here joins them: the change handling after each write of the tracks, the
// counters, applying a loaded library, removal with undo, shared playlists, the identity
// scan, tag saving and relinking. Main thread only.
class LibraryManager : public QObject, public ImportTracks {
    Q_OBJECT
    Q_PROPERTY(QString lastMessage READ lastMessageText NOTIFY lastMessageChanged)
    Q_PROPERTY(bool libraryReadable READ libraryReadable NOTIFY libraryReadableChanged)
    Q_PROPERTY(bool queuePaused READ queuePaused NOTIFY queuePausedChanged)
    Q_PROPERTY(bool analyzing READ analyzing NOTIFY analyzingChanged)
    Q_PROPERTY(bool analysisPaused READ analysisPaused WRITE setAnalysisPaused NOTIFY analysisPausedChanged)
    Q_PROPERTY(bool scanningIdentities READ scanningIdentities NOTIFY scanningIdentitiesChanged)
    Q_PROPERTY(double identityScanProgress READ identityScanProgress NOTIFY identityScanProgressChanged)
    Q_PROPERTY(int identityScanUnavailable READ identityScanUnavailable NOTIFY identityScanUnavailableChanged)
    Q_PROPERTY(int duplicateImports READ duplicateImports NOTIFY duplicateImportsChanged)
    Q_PROPERTY(int tagRevision READ tagRevision NOTIFY tagRevisionChanged)

public:
    using Counts = LibraryCounts;
    using PlaylistList = LibraryPlaylists::PlaylistList;
    using PreparationAccounts = LibrarySnapshot::PreparationAccounts;
    using JobChange = std::function<void(Job&)>;
    using AnalysisStartResult = AnalysisScheduler::StartResult;
    using AnalysisTools = AnalysisScheduler::Tools;
    static constexpr int currentGridAnalysisVersion = AnalysisScheduler::currentGridAnalysisVersion;

    struct LoadedPlaylist {
        QString id;
        QString title;
        int count = 0;
        bool active = false;
        bool operator==(const LoadedPlaylist&) const = default;
    };

    struct RestoreOutcome {
        enum Kind { restored, importsRunning, liveModeActive, unreadable, writeFailed };
        Kind kind = restored;
        int tracks = 0;     // `restored` only
        int playlists = 0;  // `restored` only
        bool operator==(const RestoreOutcome&) const = default;
    };

    // What the store needs of the layers above it, set when the application is wired: its
    // owners' hooks and its own. Every hook may stay empty; the store then skips that step.
    struct Hooks : LibraryDocument::Backups, LibraryPlaylists::Hooks, ImportQueue::Hooks, DJMemoryAccounts::Hooks {
        // Library feed: the playable tracks and the queue status (read from `counts()` and
        // `queuePaused()`).
        std::function<void(const JobList&)> playableChanged;
        std::function<void()> queueStatusChanged;
        // Application badge with the number of open imports; 0 removes it.
        std::function<void(int)> setBadge;
        // A shared preparation adapted to a local file's identity; none when it does not apply.
        std::function<std::optional<TrackPreparation>(const TrackPreparation&, const AudioIdentity&)> adaptPreparation;
        // Listening-link store: confirm the learned services of these track keys.
        std::function<void(const QSet<QString>&)> confirmPendingLearning;
        // Performance governor around the live mode.
        std::function<void(bool live)> setGovernorLive;
    };

    struct Options {
        std::optional<QString> libraryPath;  // none: the data folder's "library.json"
        bool automaticallyStart = true;
        Hooks hooks;
        // The application's add-in manager: it serves pasted links and runs their imports,
        // which pause, resume and cancel with the queue. None: no add-in serves a link.
        AddInManager* addIns = nullptr;
        // The timers' clock; none: the event loop's own, held by the store.
        Clock* clock = nullptr;
    };

    // Loads the library at once (see `loadLibrary`).
    LibraryManager(AppSettings& settings, BackgroundWork& work, QObject* parent = nullptr);
    LibraryManager(AppSettings& settings, BackgroundWork& work, Options options, QObject* parent = nullptr);
    ~LibraryManager() override;

    // The application's store, for services that are not handed one. Only the application
    // sets it, to the one store it owns; held weakly.
    static LibraryManager* current();
    static void setCurrent(LibraryManager* store);

    Hooks& hooks() { return m_hooks; }
    BackgroundWork& work() const { return m_work; }
    AddInManager* addIns() const { return m_addIns; }
    // Fills the backup hooks with `backups`, which must outlive the store's use of them, and
    // tells them what the load found on disk.
    void attachBackups(LibraryBackups& backups);

    // --- published state
    const std::optional<QString>& lastMessage() const { return m_lastMessage; }
    QString lastMessageText() const { return m_lastMessage.value_or(QString()); }
    void setLastMessage(const std::optional<QString>& message);
    bool scanningIdentities() const { return m_scanningIdentities; }
    double identityScanProgress() const { return m_identityScanProgress; }
    int identityScanUnavailable() const { return m_identityScanUnavailable; }
    int duplicateImports() const { return m_duplicateImports; }
    const std::optional<QString>& lastDuplicateTitle() const { return m_lastDuplicateTitle; }
    int tagRevision() const { return m_tagRevision; }
    const Counts& counts() const override { return m_counts; }
    const std::vector<LoadedPlaylist>& loadedPlaylists() const { return m_loadedPlaylists; }
    bool isImporting() const { return m_counts.active > 0 || m_counts.queued > 0; }

    // --- the tracks (TrackList)
    const JobList& jobs() const override { return m_tracks.jobs(); }
    qint64 jobsRevision() const { return m_tracks.revision(); }
    std::optional<Job> job(const QUuid& id) const { return m_tracks.job(id); }
    const Job* find(const QUuid& id) const override { return m_tracks.find(id); }
    // Id to position in `jobs()`; the first job wins when an id repeats.
    const QHash<QUuid, qsizetype>& jobsByID() const { return m_tracks.byID(); }
    // The playlist's tracks in its order; ids not in the library are skipped.
    std::vector<Job> tracks(const UserPlaylist& playlist) const;
    // A write even when the list is the same.
    void setJobs(JobList jobs) { m_tracks.assign(std::move(jobs)); }
    // Changes the first job with the id; writes only when it differs afterwards.
    void updateJob(const QUuid& id, const JobChange& change) override { m_tracks.update(id, change); }
    // Changes every job in the set; one write when any differs. Returns how many differ.
    int updateJobs(const QSet<QUuid>& ids, const JobChange& change) { return m_tracks.update(ids, change); }
    bool writeJobs(const std::function<void(JobList::Draft&)>& edit, bool always = false) override {
        return m_tracks.write(edit, always);
    }
    // The change handling after each write of the tracks.
    void jobsDidChange();
    // Community ratings by track key (rating, date), and the track id to key map.
    int applyRemoteRatings(const QHash<QString, std::pair<int, Date>>& ratings, const QHash<QUuid, QString>& keys);
    void recordPlay(const QUuid& trackID);
    void recordSkip(const QUuid& trackID);
    void setRating(const QUuid& trackID, std::optional<int> rating);
    static void applyRating(Job& track, std::optional<int> rating, Date date);
    void storeAudioIdentity(const std::optional<AudioIdentity>& identity, const QUuid& trackID, const QString& path);
    static void applyFileIdentity(Job& track, const std::optional<AudioIdentity>& identity, const QString& path);
    static void mergeAnalysis(Job& track, const AudioAnalysis& analysis);
    void markFileMissing(const QUuid& trackID);

    void setLiveMode(bool live);
    bool liveMode() const override { return m_liveMode; }

    // --- "library.json" (LibraryDocument)
    QString libraryPath() const { return m_document.path(); }
    // False after an unreadable or undecodable library: nothing is saved in this run.
    bool libraryReadable() const { return m_document.readable(); }
    void saveSoon();
    // False only when a save waited for failed.
    bool saveLibrary(bool synchronously);
    // The final save; when it fails, a notice says so before the application goes.
    void prepareForTermination();
    RestoreOutcome restoreLibrary(const QString& path);
    // Writes the library, then a backup of it; none while the library is unreadable.
    std::optional<LibraryBackups::Outcome> backupLibrary(LibraryBackups::Reason reason);
    void applySnapshot(const LibrarySnapshot& snapshot);
    void publishQueueStatus();
    bool showsMissingNotice() const;

    // --- counters
    // `hasGrid` tells whether a done track's DJ memory has a beat grid; absent reads the
    // track's own memory.
    static std::pair<Counts, std::vector<LoadedPlaylist>> computeCounts(
        const JobList& jobs, const std::function<bool(const Job&)>& hasGrid = {});
    // Over the tracks' facts; `hasGrid(i)` tells whether done track i's memory has a grid.
    static std::pair<Counts, std::vector<LoadedPlaylist>> countTracks(const JobList& jobs,
                                                                      const std::vector<TrackFacts>& facts,
                                                                      const std::function<bool(size_t)>& hasGrid);
    // Recomputes `counts` and `loadedPlaylists` and publishes what changed.
    void refreshCounts();

    // --- DJ memory per account (DJMemoryAccounts)
    const PreparationAccounts& preparationAccounts() const { return m_memory.accounts(); }
    const std::optional<QString>& legacyPreparationOwner() const { return m_memory.legacyOwner(); }
    // The signed-in user's id in lower case, or "local".
    QString activeAccountKey() const { return m_memory.activeAccountKey(); }
    std::optional<DJMemory> djMemory(const QUuid& trackID) const { return m_memory.djMemory(trackID); }
    void setDJMemory(const DJMemory& memory, const QUuid& trackID, const std::optional<QString>& account = {}) {
        m_memory.setDJMemory(memory, trackID, account);
    }
    // The buffered edits' time has come: applied, or only saved while DJ mode holds them.
    void flushMemoryWork();
    void flushPendingMemory() { m_memory.flushPending(); }
    bool holdsDJMemory() const { return m_memory.holds(); }
    void setHoldsDJMemory(bool holds) { m_memory.setHolds(holds); }
    const QHash<QUuid, std::optional<DJMemory>>& pendingMemory() const { return m_memory.pending(); }
    static QString preparationKey(const Job& job) { return DJMemoryAccounts::preparationKey(job); }
    std::optional<DJMemory> accountMemory(const QUuid& trackID, const QString& account) const {
        return m_memory.accountMemory(trackID, account);
    }
    void storeAccountMemory(const DJMemory& memory, const QUuid& trackID, const QString& account) {
        m_memory.storeAccountMemory(memory, trackID, account);
    }
    void rekeyPreparations(const QUuid& trackID, const std::optional<AudioIdentity>& previous) {
        m_memory.rekeyPreparations(trackID, previous);
    }
    // Hands the tracks' own preparation to the first signed-in account, once per library.
    void claimLegacyPreparation(const QString& account) { m_memory.claimLegacyPreparation(account); }

    // --- user playlists, their track lists, folders and smart playlists (LibraryPlaylists)
    const std::vector<UserPlaylist>& playlists() const { return m_lists.playlists(); }
    const std::vector<PlaylistFolder>& folders() const { return m_lists.folders(); }
    const std::vector<SmartPlaylist>& smartPlaylists() const { return m_lists.smartPlaylists(); }
    qint64 playlistsRevision() const { return m_lists.playlistsRevision(); }
    qint64 smartRevision() const { return m_lists.smartRevision(); }
    void setPlaylists(std::vector<UserPlaylist> playlists) { m_lists.setPlaylists(std::move(playlists)); }
    void setFolders(std::vector<PlaylistFolder> folders) { m_lists.setFolders(std::move(folders)); }
    void setSmartPlaylists(std::vector<SmartPlaylist> smartPlaylists) {
        m_lists.setSmartPlaylists(std::move(smartPlaylists));
    }
    std::optional<UserPlaylist> playlist(const QUuid& id) const { return m_lists.playlist(id); }
    QString uniqueName(const QString& candidate, PlaylistList list) const { return m_lists.uniqueName(candidate, list); }
    QString uniquePlaylistName(const QString& candidate) const { return uniqueName(candidate, PlaylistList::playlists); }
    QString uniqueSmartPlaylistName(const QString& candidate) const {
        return uniqueName(candidate, PlaylistList::smartPlaylists);
    }
    QUuid createPlaylist(const QString& name, const std::vector<QUuid>& trackIDs,
                         const std::optional<QUuid>& folderID = {}) {
        return m_lists.createPlaylist(name, trackIDs, folderID);
    }
    std::optional<QUuid> playlistFromImportGroup(const QString& sourcePlaylistID) {
        return m_lists.playlistFromImportGroup(sourcePlaylistID);
    }
    void updatePlaylist(const QUuid& id, const QString& name, const PlaylistDesign& design) {
        m_lists.updatePlaylist(id, name, design);
    }
    std::optional<QUuid> duplicatePlaylist(const QUuid& id) { return m_lists.duplicatePlaylist(id); }
    std::vector<PlaylistRemoval::Entry> removePlaylists(const std::vector<QUuid>& ids) {
        return m_lists.removePlaylists(ids);
    }
    void restorePlaylists(const std::vector<PlaylistRemoval::Entry>& entries) { m_lists.restorePlaylists(entries); }
    // `before` is the track in front of which tracks go.
    int addTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID, const std::optional<QUuid>& before = {}) {
        return m_lists.addTracks(trackIDs, playlistID, before);
    }
    void removeTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID) {
        m_lists.removeTracks(trackIDs, playlistID);
    }
    void moveTracks(const std::vector<QUuid>& trackIDs, const QUuid& playlistID, const std::optional<QUuid>& before = {}) {
        m_lists.moveTracks(trackIDs, playlistID, before);
    }
    void applyTrackOrder(const std::vector<QUuid>& trackIDs, const QUuid& playlistID) {
        m_lists.applyTrackOrder(trackIDs, playlistID);
    }
    void restoreTrackOrder(const std::vector<QUuid>& trackIDs, const QUuid& playlistID) {
        m_lists.restoreTrackOrder(trackIDs, playlistID);
    }
    // A target of none is the top level.
    std::optional<PlaylistFolder> folder(const QUuid& id) const { return m_lists.folder(id); }
    std::optional<QUuid> existingFolderID(const std::optional<QUuid>& id) const { return m_lists.existingFolderID(id); }
    QString uniqueFolderName(const std::optional<QUuid>& parentID, const QString& candidate) const {
        return m_lists.uniqueFolderName(parentID, candidate);
    }
    QUuid createFolder(const QString& name, const std::optional<QUuid>& parentID = {}) {
        return m_lists.createFolder(name, parentID);
    }
    void renameFolder(const QUuid& id, const QString& name) { m_lists.renameFolder(id, name); }
    bool movePlaylist(const QUuid& playlistID, const std::optional<QUuid>& target) {
        return m_lists.movePlaylist(playlistID, target);
    }
    bool moveFolder(const QUuid& folderID, const std::optional<QUuid>& target) { return m_lists.moveFolder(folderID, target); }
    int moveItems(const std::vector<PlaylistDrag>& items, const std::optional<QUuid>& target) {
        return m_lists.moveItems(items, target);
    }
    std::optional<PlaylistFolderRemoval> deleteFolder(const QUuid& id) { return m_lists.deleteFolder(id); }
    void restoreFolder(const PlaylistFolderRemoval& removal) { m_lists.restoreFolder(removal); }
    std::optional<SmartPlaylist> smartPlaylist(const QUuid& id) const { return m_lists.smartPlaylist(id); }
    const SmartPlaylistIndex::Members& smartMembership() { return m_lists.smartMembership(); }
    std::vector<Job> smartPlaylistMembers(const SmartPlaylist& smart) { return m_lists.smartPlaylistMembers(smart); }
    int smartPlaylistCount(const QUuid& id) { return m_lists.smartPlaylistCount(id); }
    void updateSmartPlaylist(const QUuid& id, const QString& name, const QString& query,
                             std::optional<TrackSort::Value> sort, bool ascending) {
        m_lists.updateSmartPlaylist(id, name, query, sort, ascending);
    }
    std::optional<QUuid> duplicateSmartPlaylist(const QUuid& id) { return m_lists.duplicateSmartPlaylist(id); }
    std::optional<std::pair<SmartPlaylist, int>> removeSmartPlaylist(const QUuid& id) {
        return m_lists.removeSmartPlaylist(id);
    }
    void restoreSmartPlaylist(const SmartPlaylist& smart, int index) { m_lists.restoreSmartPlaylist(smart, index); }
    const SmartPlaylistIndex& smartIndex() const { return m_lists.smartIndex(); }

    // --- shared playlists, reference tracks and shared preparation (LibraryManagerShared.cpp)
    QUuid adoptSharedPlaylist(const QString& name, const std::vector<SocialTrack>& references,
                              const std::optional<PlaylistOrigin>& origin);
    std::vector<SocialTrack> resolveReferenceTracks(const UserPlaylist& playlist) const;
    void syncReferencePlaylists() override;
    bool adoptReferenceFile(const QString& path, const std::optional<AudioIdentity>& identity,
                            const SocialTrack& reference, const QUuid& playlistID);
    // Shared tracks matched to library tracks, by community track id first, then by audio
    // identity; candidates are finished, present, playable tracks.
    static QHash<QString, Job> matchLocalJobs(const JobList& jobs, const std::vector<SocialTrack>& references);
    void storeSharedPreparations(const std::vector<SocialTrack>& references, const QHash<QString, Job>& matches,
                                 const QString& account);
    // Set to stop a running identity refresh.
    using CancelToken = std::shared_ptr<std::atomic<bool>>;
    // What a share of the playlist sends: its tracks with identity and sanitized preparation,
    // and the reference tracks the user does not own near their old places.
    std::vector<SocialTrack> sharedTracks(const UserPlaylist& playlist) const;
    // Identifies every MP3 file of the playlist again, then `sharedTracks` of the stored
    // playlist; none when cancelled, live, the account changed or the playlist is gone.
    void preparedSharedTracks(const UserPlaylist& playlist, CancelToken cancel,
                              std::function<void(std::optional<std::vector<SocialTrack>>)> done);
    // Identifies the finished tracks that may match a received shared playlist.
    void refreshIdentities(const std::vector<SocialTrack>& shared, CancelToken cancel, std::function<void()> done);
    // The first usable received preparation for this audio.
    std::optional<TrackPreparation> sharedPreparation(const AudioIdentity& identity) const override;
    static std::optional<AudioIdentity> computeFileIdentity(const QString& path);

    // --- the import queue (ImportQueue)
    ImportQueue& importQueue() { return m_queue; }
    bool queuePaused() const { return m_queue.paused(); }
    void startQueuedJobs() { m_queue.startQueuedJobs(); }
    void cancelJobs(const QSet<QUuid>& ids) { m_queue.cancel(ids); }
    void cancelAllImports() { m_queue.cancelAll(); }
    void cancelQueuedImports() { m_queue.cancelQueued(); }
    void cancelPlaylistImports(const QString& playlistID) { m_queue.cancelPlaylist(playlistID); }
    void pauseQueue() { m_queue.pause(); }
    void resumeQueue() { m_queue.resume(); }
    void checkpoint(const QUuid& jobID, std::function<void(bool)> done) { m_queue.checkpoint(jobID, std::move(done)); }
    void registerRunner(const std::shared_ptr<ProcessStreamer>& runner, const QUuid& jobID) {
        m_queue.registerRunner(runner, jobID);
    }
    void importEnded(const QUuid& jobID, bool cancelled) { m_queue.importEnded(jobID, cancelled); }
    void requeue(const QUuid& jobID) { m_queue.requeue(jobID); }
    void moveToFront(const QUuid& jobID) { m_queue.moveToFront(jobID); }
    void postpone(const QUuid& jobID) { m_queue.postpone(jobID); }
    void retry(const QUuid& jobID) { m_queue.retry(jobID); }
    void retryAllFailed() { m_queue.retryAllFailed(); }
    bool isInFlight(const QUuid& jobID) const { return m_queue.isInFlight(jobID); }
    void countFinishedImport(bool failed) { m_queue.countFinishedImport(failed); }
    const std::optional<Date>& runStarted() const { return m_queue.runStarted(); }
    const QSet<QUuid>& liveRequests() const { return m_queue.liveRequests(); }
    const QSet<QUuid>& liveJobs() const { return m_queue.liveJobs(); }

    // --- removing tracks, the local file import and the step updates (LibraryManagerImports.cpp)
    void removeFromLibrary(const std::vector<QUuid>& trackIDs);
    void purgeJobs(const QSet<QUuid>& ids);
    void undoRemoval();
    int moveToTrash(const std::vector<QUuid>& trackIDs);
    void clearUnfinished();
    void clearFailed();
    int importFiles(const std::vector<QString>& paths, bool recursive);
    void markTakingOver(const QUuid& jobID) override;
    void markReadingTitleInfo(const QUuid& jobID) override;
    void markAnalysingLoudnessAndSilence(const QUuid& jobID) override;
    void markAnalysingLoudness(const QUuid& jobID) override;
    void markCheckingIdentity(const QUuid& jobID) override;
    void markDetectingTempoAndKey(const QUuid& jobID) override;
    void markConverting(const QUuid& jobID, AudioFormat target) override;
    void setConversionProgress(const QUuid& jobID, double fraction) override;
    void setIdentityAndImportedTags(const QUuid& jobID, const std::optional<AudioIdentity>& identity,
                                    const std::optional<TrackTagValues>& tags) override;
    void setDuplicateTagSuggestions(const QUuid& jobID, const std::optional<TrackTagValues>& tags) override;
    void setAnalysisBPM(const QUuid& jobID, double bpm);
    void mergeAnalysisUpdate(const QUuid& jobID, const AudioAnalysis& analysis);
    void applyFileIdentityUpdate(const QUuid& jobID, const AudioIdentity& identity, const QString& path);
    // What an import does to the rest of the library.
    void noteDuplicateImport(const QString& originalTitle) override;
    void replaceInPlaylists(const QUuid& trackID, const QUuid& by) override { m_lists.replaceEverywhere(trackID, by); }
    void addToPlaylist(const std::vector<QUuid>& trackIDs, const QUuid& playlistID) override {
        addTracks(trackIDs, playlistID);
    }

    // --- source links for add-in imports (LibraryManagerLinks.cpp)
    struct LiveAddResult {
        enum Kind { added, noLink, playlist, busy, missingTool };
        Kind kind = noLink;
        int count = 0;  // `added` only
        bool operator==(const LiveAddResult&) const = default;
    };
    // The add-ins pasted links are matched against; default: the add-in manager's.
    void setAddInProviders(std::function<std::vector<InstalledAddIn>()> providers);
    // Number of links queued; 0 and a message when not every link has exactly one add-in.
    int addLinks(const QString& text);
    LiveAddResult liveAdd(const QString& text);
    void importViaAddIn(const std::vector<QString>& links, bool live);
    // The chosen catalog items of an add-in as placeholders, all or nothing; the number queued
    // (0: nothing was queued). `grant` is the add-in's answer to the user's authorisation.
    int queueAddInItems(const std::vector<AddInCatalogItem>& items, const AddInCatalog& catalog,
                        const InstalledAddIn& addIn, const QUuid& grant, bool live,
                        const std::optional<QUuid>& playlistID = std::nullopt);

    // --- the background analysis (AnalysisScheduler)
    AnalysisTools& analysisTools() { return m_analysis.tools(); }
    bool analyzing() const { return m_analysis.analyzing(); }
    bool analysisPaused() const { return m_analysis.paused(); }
    // Clearing it runs the analysis pass at once.
    void setAnalysisPaused(bool paused) { m_analysis.setPaused(paused); }
    AnalysisStartResult startAnalysis() { return m_analysis.startAnalysis(); }
    void continueAnalysis() { m_analysis.continueAnalysis(); }
    void runKeyTempoStep(const QString& ffmpeg, const QString& file, bool tempoNeeded, const Job& track) {
        m_analysis.runKeyTempoStep(ffmpeg, file, tempoNeeded, track);
    }
    void runGridStep(const QString& file, double tempoHint, const QString& account, const Job& track) {
        m_analysis.runGridStep(file, tempoHint, account, track);
    }

    // --- overview, backups and relink (LibraryManagerMaintenance.cpp)
    // Rebuilt only after the track list was written.
    const LibraryOverview& overview();
    const LibraryOverviewCache& overviewCache() const { return m_overviewCache; }
    struct RelinkInputs {
        std::vector<Job> missing;        // finished tracks marked missing, library order
        std::vector<QString> usedPaths;  // files of the other finished tracks
    };
    RelinkInputs relinkInputs() const;
    // The check of one file picked by hand, delivered on the main thread; none for an unknown track.
    void relinkVerdict(const QString& path, const QUuid& trackID,
                       std::function<void(std::optional<LibraryRelink::Verdict>)> done);
    // With a reason, the library and a backup are written first.
    LibraryRelink::Undo applyRelink(const std::vector<LibraryRelink::Change>& changes,
                                    std::optional<LibraryBackups::Reason> reason);
    int undoRelink(const LibraryRelink::Undo& undo);

    // --- identity and tag scan, missing-file refresh (LibraryManagerScan.cpp), tag saving
    // (LibraryManagerTags.cpp)
    void scanIdentities();
    // What the scan found for one track, with what the track looked like when it was read.
    struct Found {
        QString path;
        std::optional<TrackTagValues> tags;
        std::optional<AudioIdentity> identity;
        std::optional<TrackTagValues> imported;
        bool operator==(const Found&) const = default;
    };
    using FoundByID = QHash<QUuid, Found>;
    // A finished, present MP3 track without identity, or without any tags.
    static bool needsIdentityScan(const Job& track);
    // Blocking: run it off the main thread. An identity or tags that cannot be read are none.
    static std::pair<std::optional<AudioIdentity>, std::optional<TrackTagValues>> readIdentityAndTags(
        const QString& path, const std::function<bool()>& isCancelled = {});
    // One write for all changed tracks; returns how many changed.
    int applyScanResults(const FoundByID& pending);
    static void mergeScanResult(Job& track, const FoundByID& pending);
    // Ends a running scan before its next file; the file being read is dropped.
    void stopIdentityScan();
    // Results are written at least this often (and every 50 files).
    void setIdentityScanFlushInterval(int milliseconds) { m_identityScanFlushInterval = milliseconds; }

    // What a tag save needs of the layers above the store, handed in at wiring time. An empty
    // entry skips its step; the store's own claim still keeps two saves of a file apart.
    struct TagSaveServices {
        // Claims the file (standardised, links resolved) for a tag save; refuses while stems
        // are prepared for it or another save holds it. Main thread.
        std::function<std::expected<void, TagEditFailure>(const QString& file)> beginTagEditing;
        std::function<void(const QString& file)> endTagEditing;
        // Off the main thread, before the write: keeps the track's cached analysis of the file
        // and returns how to store it for the rewritten file; empty when there is none.
        std::function<std::function<void()>(const QUuid& trackID, const QString& file)> keepAnalysis;
        // Off the main thread: the file's stem cache folder per stem quality (balanced, studio),
        // none where it cannot be computed. The folders change when the file is rewritten.
        std::function<std::vector<std::optional<QString>>(const QString& file)> stemFolders;
    };
    using TagSaveResult = std::expected<MP3Tags::Saved, TagEditFailure>;
    TagSaveServices& tagSaveServices() { return m_tagSaveServices; }
    // Writes the values (and cover) into the track's MP3 and, on success, into every track of
    // that file. `done` runs on the main thread; at once when the save cannot start.
    void saveTags(const QUuid& trackID, const MP3Tags::Document& document, const TrackTagValues& values,
                  const std::optional<QByteArray>& cover, bool coverChanged, std::function<void(TagSaveResult)> done);
    // Blocking: the part of a save that runs off the main thread.
    static TagSaveResult writeTagsInBackground(const QString& file, const std::vector<QUuid>& trackIDs,
                                               const MP3Tags::Document& document, const TrackTagValues& values,
                                               const std::optional<QByteArray>& cover, bool coverChanged,
                                               const QUuid& trackID, const QString& dataFolder,
                                               const TagSaveServices& services);
    static void applySavedTags(Job& track, const MP3Tags::Saved& saved, bool coverChanged);

    // --- rekordbox (LibraryManagerRekordbox.cpp)
    // The whole library as a rekordbox collection document; reads the head of every exported
    // MP3 on the calling (main) thread.
    QByteArray rekordboxExport(const QString& version);
    // The playlist tree, then the smart playlists in a folder of their own; `index` maps a
    // track id to its position in the exported tracks.
    std::vector<RekordboxLibrary::ExportNode> rekordboxNodes(const QHash<QUuid, int>& index);
    std::vector<RekordboxLibrary::ExportNode> rekordboxFolderNodes(const std::optional<QUuid>& parent,
                                                                   QSet<QUuid>& visited, const QHash<QUuid, int>& index);
    // Queues the collection's files the library lacks, then takes over marks, stars and the
    // playlists with their folders as `options` say.
    RekordboxResult importRekordbox(const RekordboxLibrary& collection, const RekordboxOptions& options);

    // Checks every finished track's file again and corrects its missing mark; `done` gets the
    // number of tracks whose file is back (main thread, at once when there is nothing to check).
    void refreshMissingFiles(std::function<void(int restored)> done);

signals:
    void jobsChanged();
    void playlistsChanged();
    void foldersChanged();
    void smartPlaylistsChanged();
    void lastMessageChanged();
    void libraryReadableChanged();
    void queuePausedChanged();
    void analyzingChanged();
    void analysisPausedChanged();
    void scanningIdentitiesChanged();
    void identityScanProgressChanged();
    void identityScanUnavailableChanged();
    void duplicateImportsChanged();
    void tagRevisionChanged();
    void countsChanged();
    void loadedPlaylistsChanged();
    // A write of "library.json" finished on the save queue (delivered on the main thread).
    void librarySaved(bool ok);

private:
    static constexpr int queueStartAfterLoadMs = 1200;
    static constexpr int postLoadPassMs = 3000;

    void loadLibrary();
    void postLoadPass();
    QString playlistAccountKey(const UserPlaylist& playlist) const;
    bool playableMayHaveChanged() const;
    std::vector<InstalledAddIn> installedAddIns() const;

    struct IdentityScanRun;
    void stepIdentityScan(const std::shared_ptr<IdentityScanRun>& run);
    void takeIdentityScanValue(const std::shared_ptr<IdentityScanRun>& run, const QUuid& id,
                               std::optional<AudioIdentity> identity, std::optional<TrackTagValues> imported);
    void flushIdentityScan(IdentityScanRun& run);
    void endIdentityScan(const std::shared_ptr<IdentityScanRun>& run);
    void setIdentityScanValues(int unavailable, double progress);
    static QString tagEditingKey(const QString& file);
    RekordboxExport::Source rekordboxSource(bool withTracks);

    AppSettings& m_settings;
    BackgroundWork& m_work;
    Hooks m_hooks;
    AddInManager* m_addIns = nullptr;
    std::unique_ptr<Clock> m_ownClock;
    Clock& m_clock;
    bool m_automaticallyStart = true;

    // Published
    std::optional<QString> m_lastMessage;
    int m_duplicateImports = 0;
    std::optional<QString> m_lastDuplicateTitle;
    bool m_scanningIdentities = false;
    double m_identityScanProgress = 0;
    int m_identityScanUnavailable = 0;
    Counts m_counts;
    int m_tagRevision = 0;
    std::vector<LoadedPlaylist> m_loadedPlaylists;

    bool m_liveMode = false;
    // Set while a loaded library is applied, and for good at quit: no save then.
    bool m_restoring = false;
    bool m_terminating = false;
    std::optional<QString> m_missingMessage;
    // The undo record of the last removal.
    struct Removed {
        Job job;
        int index = 0;
        QHash<QUuid, int> membership;
    };
    std::vector<Removed> m_lastRemoved;
    LibraryOverviewCache m_overviewCache;
    std::function<std::vector<InstalledAddIn>()> m_addInProviders;
    std::shared_ptr<IdentityScanRun> m_identityScan;
    int m_identityScanFlushInterval = 250;
    TagSaveServices m_tagSaveServices;
    QSet<QString> m_tagSaving;

    // The owners, each told by the ones above when it must react.
    TrackList m_tracks;
    LibraryPlaylists m_lists;
    DJMemoryAccounts m_memory;
    ImportQueue m_queue;
    AnalysisScheduler m_analysis;
    // Last: their tasks reach everything above.
    LibraryDocument m_document;
    ClockTimer m_queueStartAfterLoad;
    ClockTimer m_postLoadPass;
};

}  // namespace marovelle
