#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "text/TextLookup.h"
#include "audio/player/Player.h"
#include "library/model/Job.h"
#include "library/model/UserPlaylist.h"

namespace marovelle {

class LibraryFeed;
class LibraryManager;
class UIState;

// What the library's rows, menus, selection bar and pages do with one or several tracks.
// A value built per row or bar; it holds no state and reads the store, the player and the
// UI state afresh on every call. Main thread only.
//
// It sits in the application layer because it drives the library store, the player and
// the UI state together.
struct LibraryTrackActions {
    // The playback state a row shows for its track.
    enum class RowPlayback { none, current, playing };

    // The desktop's file services, replaceable so that tests launch nothing.
    struct Workspace {
        // Opens a file with its default application.
        std::function<void(const QUrl&)> open;
        // Shows files selected in the file manager.
        std::function<void(const std::vector<QUrl>&)> reveal;

        static Workspace system();
    };

    // Asks before a destructive step: message, explanation, title of the destructive button;
    // true only when the user chose that button.
    using Confirmer = std::function<bool(const QString& message, const QString& explanation, const QString& button)>;

    LibraryManager* manager = nullptr;
    Player* player = nullptr;
    UIState* ui = nullptr;
    // Set inside the page of one user playlist.
    std::optional<QUuid> userPlaylistID;
    // The library feed the views read; without one its lists are derived from the store.
    LibraryFeed* feed = nullptr;
    Workspace workspace = Workspace::system();
    // None: nothing destructive that asks is carried out.
    Confirmer confirmer;

    // --- several tracks (in the caller's order)
    void playNext(const std::vector<Job>& tracks) const;
    void addToQueue(const std::vector<Job>& tracks) const;
    void addToPlaylist(const std::vector<Job>& tracks, const UserPlaylist& playlist) const;
    void newPlaylist(const std::vector<Job>& tracks) const;
    bool removeFromPlaylist(const std::vector<Job>& tracks, const QUuid& playlistID, bool confirm) const;
    bool removeFromList(const std::vector<Job>& tracks, bool confirm) const;
    void moveToTrash(const std::vector<Job>& tracks) const;
    bool confirm(const QString& message, const QString& explanation, const QString& button) const;
    void showToast(const QString& icon, const QString& text, std::function<void()> undo = {}) const;

    // --- one track in its context, ratings, the import queue, files
    void play(const Job& track) const;
    bool playFirst(const std::vector<Job>& tracks) const;
    // 1…6 rate; anything else clears.
    void setRating(const std::vector<Job>& tracks, std::optional<int> value) const;
    void cancel(const std::vector<Job>& tracks) const;
    void retry(const std::vector<Job>& tracks) const;
    void loadFirst(const std::vector<Job>& tracks) const;
    void loadLast(const std::vector<Job>& tracks) const;
    void revealInFinder(const std::vector<Job>& tracks) const;
    // Checks the finished tracks' files off the main thread and tells how many came back;
    // `done` (optional) runs after the toast.
    void recheckMissingFiles(std::function<void(int found)> done = {}) const;

    // --- screen reader
    static QString accessibilityLabel(const Job& track, RowPlayback playback, AppLanguage::Value language);
    static QStringList statusWords(const Job& track, RowPlayback playback, AppLanguage::Value language);
    static QString bpmText(AppLanguage::Value language, double bpm);

private:
    void playPulse() const;
    std::vector<Job> playable() const;
    void queueTracks(const std::vector<Job>& tracks, bool next) const;
};

}  // namespace marovelle
