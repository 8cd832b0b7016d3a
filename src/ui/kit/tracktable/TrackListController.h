#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>

#include "audio/preview/TrackPreviewPlayer.h"
#include "library/model/Job.h"

namespace marovelle {

class TrackListView;

// A screen's handle on the track list it shows: focus, selection moves and queries, the
// cancel handlers of the panels around the list, and what another component may take over
// (a prelisten that plays elsewhere, focus, the selection queries). Main thread.
class TrackListController : public QObject {
    Q_OBJECT
public:
    using Progress = TrackPreviewPlayer::Progress;

    using QObject::QObject;

    TrackListView* list() const { return m_list; }
    // Points the list back at this controller and retries a pending focus request.
    void setList(TrackListView* list);

    bool wantsKeyboardFocus = false;
    std::function<void()> focusSearch;
    std::function<bool()> searchHasFocus;
    std::function<void(const Job&, std::optional<double>)> remotePreview;
    std::function<void()> remoteStopPreview;
    Progress remotePreviewProgress;
    std::function<std::optional<Job>()> remoteSelected;
    std::function<bool()> remoteHasRows;
    std::function<void(int)> remoteMove;

    const std::function<void()>& remoteFocus() const { return m_remoteFocus; }
    // Retries a pending focus request.
    void setRemoteFocus(std::function<void()> focus);

    // A focus request that waits until the list (or the remote focus) can take it.
    void requestFocus();
    void flushFocus();

    bool hasRows() const;
    void move(int delta);
    std::optional<Job> selectedJob() const;

    // One handler per key; setting a key again replaces its handler.
    void setCancelHandler(const QString& key, std::function<bool()> handler);
    void removeCancelHandler(const QString& key);
    // True once a handler handled the cancel.
    bool cancel();

    // A remote prelisten hands each new state here; the list redraws the affected rows.
    void setRemotePreviewProgress(const Progress& progress);

private:
    QPointer<TrackListView> m_list;
    std::function<void()> m_remoteFocus;
    std::map<QString, std::function<bool()>> m_cancelHandlers;
};

}  // namespace marovelle
