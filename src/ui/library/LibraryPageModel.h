#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/playlists/TrackSort.h"
#include "platform/work/Clock.h"
#include "ui/kit/tracktable/TrackListView.h"
#include "ui/library/LibraryFilter.h"
#include "ui/library/LibraryTitles.h"
#include "ui/library/LibraryVisibleTracks.h"

namespace marovelle {

class BackgroundWork;
class LibraryFeed;
class LibraryManager;
class Player;

// The library page: which of its regions show, its title and subtitle, the texts of its
// empty library and its toolbar, the import progress line, the search field and the
// visible tracks in the kit's track table. The page's state (filter, search text, sort)
// is the UI state's: the application hands it in (`setState`) and takes the page's
// changes back through `Actions`. Main thread.
class LibraryPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the library page's model.")
    Q_PROPERTY(TrackListView* list READ list CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY contentChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY contentChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString searchPrompt READ searchPrompt CONSTANT)
    Q_PROPERTY(int untagged READ untagged NOTIFY untaggedChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY progressChanged)
    Q_PROPERTY(double importProgress READ importProgress NOTIFY progressChanged)
    Q_PROPERTY(QVariantMap emptyState READ emptyState CONSTANT)
    Q_PROPERTY(QVariantList toolbar READ toolbar CONSTANT)

public:
    struct State {
        LibraryFilter library;
        QString search;
        TrackSort::Value sort = TrackSort::added;
        bool ascending = false;
        bool operator==(const State&) const = default;
    };

    struct Services {
        LibraryManager& manager;
        Clock& clock;
        const LibraryFeed* feed = nullptr;
        const Player* player = nullptr;
        // Where the untagged titles are counted; none counts at once.
        BackgroundWork* work = nullptr;
        // The progress store's level, for the overview's subtitle.
        std::function<std::optional<LibraryTitles::Level>()> level;
    };

    struct Actions {
        // The panel for adding one's own music.
        std::function<void()> addMusic;
        // The playlists page (the empty library's fourth tile).
        std::function<void()> openPlaylists;
        // Plays `track` in the library's context (or pauses it when it is the one playing).
        std::function<void(const Job& track)> play;
        // A toolbar entry by its id ("party", "dj", "folder", "settings").
        std::function<void(const QString& id)> toolbar;
        // The search text to keep (after the field's pause).
        std::function<void(const QString& text)> search;
        // A new sort key and direction.
        std::function<void(TrackSort::Value key, bool ascending)> sort;
    };

    // How long typing pauses before a search is written.
    static constexpr int searchPauseMs = 120;

    LibraryPageModel(Services services, Actions actions, QObject* parent = nullptr);
    ~LibraryPageModel() override;

    TrackListView* list() const { return m_list.get(); }
    bool empty() const { return m_trackCount == 0; }
    int trackCount() const { return m_trackCount; }
    int visibleCount() const { return int(m_visible.size()); }
    const QString& title() const { return m_title; }
    const QString& subtitle() const { return m_subtitle; }
    const QString& searchText() const { return m_state.search; }
    static QString searchPrompt();
    // Finished MP3 titles that look untagged, counted afresh whenever the tracks change.
    int untagged() const { return m_untagged; }
    bool importing() const { return m_importing; }
    double importProgress() const { return m_importProgress; }
    const State& state() const { return m_state; }
    const JobList& visible() const { return m_visible; }
    const LibraryVisibleTracks& memo() const { return m_memo; }

    // The width of the import line as a share of the page: the queue's progress, at least a
    // sliver while anything is imported, nothing otherwise.
    static double importLineShare(bool importing, double progress);
    // A click on a header's key: the same key turns the direction round, another key starts
    // in its own direction.
    static std::pair<TrackSort::Value, bool> sortAfterClick(TrackSort::Value current, bool ascending,
                                                           TrackSort::Value clicked);

    // The empty library: icon, title, message, keys, action and its icon, and the tiles
    // (icon, caption, id, help).
    static QVariantMap emptyState();
    // The mode and folder buttons of the page's toolbar: id, title, icon, help.
    static QVariantList toolbar();

    void setState(const State& state);

    Q_INVOKABLE void addMusic();
    Q_INVOKABLE void openPlaylists();
    Q_INVOKABLE void trigger(const QString& id);
    // The search field's text as typed: an empty text is kept at once, any other after
    // a pause in typing; the text already kept changes nothing.
    Q_INVOKABLE void typeSearch(const QString& text);
    // Rebuilds the visible list now instead of at the next turn of the event loop.
    void refresh();

signals:
    void contentChanged();
    void progressChanged();
    void searchTextChanged();
    void untaggedChanged();

private:
    void scheduleRefresh();
    void followCounts();
    void countUntagged();

    LibraryManager& m_manager;
    Clock& m_clock;
    const LibraryFeed* m_feed;
    const Player* m_player;
    BackgroundWork* m_work;
    std::function<std::optional<LibraryTitles::Level>()> m_level;
    Actions m_actions;
    std::unique_ptr<TrackListView> m_list;
    State m_state;
    LibraryVisibleTracks m_memo;
    JobList m_visible;
    QString m_title;
    QString m_subtitle;
    int m_trackCount = 0;
    int m_untagged = 0;
    qint64 m_countedRevision = -1;
    // Only the latest count is kept.
    quint64 m_countGeneration = 0;
    bool m_importing = false;
    double m_importProgress = 0;
    bool m_refreshPending = false;
    bool m_refreshed = false;
    Clock::Handle m_pendingSearch = 0;
};

}  // namespace marovelle
