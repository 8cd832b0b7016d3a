#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

#include "library/model/Job.h"
#include "ui/kit/tracktable/TrackListView.h"

namespace marovelle {

class LibraryManager;

// The library page: which of its regions show, the texts of its empty library and its
// toolbar, the import progress line, and the visible tracks in the kit's track table.
// What the page's actions reach above the views (the import panels, the player, the UI
// state) comes in as `Actions` from the application. Main thread.
class LibraryPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the library page's model.")
    Q_PROPERTY(TrackListView* list READ list CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    Q_PROPERTY(int trackCount READ trackCount NOTIFY contentChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY progressChanged)
    Q_PROPERTY(double importProgress READ importProgress NOTIFY progressChanged)
    Q_PROPERTY(QVariantMap emptyState READ emptyState CONSTANT)
    Q_PROPERTY(QVariantList toolbar READ toolbar CONSTANT)

public:
    struct Actions {
        // The panel for adding one's own music.
        std::function<void()> addMusic;
        // The playlists page (the empty library's fourth tile).
        std::function<void()> openPlaylists;
        // Plays `track` in the library's context (or pauses it when it is the one playing).
        std::function<void(const Job& track)> play;
        // A toolbar entry by its id ("party", "dj", "folder", "settings").
        std::function<void(const QString& id)> toolbar;
    };

    LibraryPageModel(LibraryManager& manager, Actions actions, QObject* parent = nullptr);
    ~LibraryPageModel() override;

    TrackListView* list() const { return m_list.get(); }
    bool empty() const { return m_trackCount == 0; }
    int trackCount() const { return m_trackCount; }
    bool importing() const { return m_importing; }
    double importProgress() const { return m_importProgress; }

    // The width of the import line as a share of the page: the queue's progress, at least a
    // sliver while anything is imported, nothing otherwise.
    static double importLineShare(bool importing, double progress);

    // The empty library: icon, title, message, keys, action and its icon, and the tiles
    // (icon, caption, id, help).
    static QVariantMap emptyState();
    // The mode and folder buttons of the page's toolbar: id, title, icon, help.
    static QVariantList toolbar();

    const std::vector<Job>& visible() const { return m_visible; }

    Q_INVOKABLE void addMusic();
    Q_INVOKABLE void openPlaylists();
    Q_INVOKABLE void trigger(const QString& id);
    // Rebuilds the visible list now instead of at the next turn of the event loop.
    void refresh();

signals:
    void contentChanged();
    void progressChanged();

private:
    void scheduleRefresh();
    void followCounts();

    LibraryManager& m_manager;
    Actions m_actions;
    std::unique_ptr<TrackListView> m_list;
    std::vector<Job> m_visible;
    int m_trackCount = 0;
    bool m_importing = false;
    double m_importProgress = 0;
    bool m_refreshPending = false;
};

}  // namespace marovelle
