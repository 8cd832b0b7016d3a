#include "ui/kit/tracktable/TrackListController.h"

#include "ui/kit/tracktable/TrackListView.h"

namespace marovelle {

void TrackListController::setList(TrackListView* list) {
    m_list = list;
    if (list && list->controller() != this)
        list->setController(this);
    flushFocus();
}

void TrackListController::setRemoteFocus(std::function<void()> focus) {
    m_remoteFocus = std::move(focus);
    flushFocus();
}

void TrackListController::requestFocus() {
    wantsKeyboardFocus = true;
    flushFocus();
}

void TrackListController::flushFocus() {
    if (!wantsKeyboardFocus)
        return;
    if (m_remoteFocus) {
        m_remoteFocus();
        wantsKeyboardFocus = false;
        return;
    }
    if (m_list && m_list->focusTable())
        wantsKeyboardFocus = false;
}

bool TrackListController::hasRows() const {
    if (remoteHasRows)
        return remoteHasRows();
    return m_list && m_list->rowCount() > 0;
}

void TrackListController::move(int delta) {
    if (remoteMove)
        remoteMove(delta);
    else if (m_list)
        m_list->move(delta);
}

std::optional<Job> TrackListController::selectedJob() const {
    if (remoteSelected)
        if (auto job = remoteSelected())
            return job;
    return m_list ? m_list->selectedJob() : std::nullopt;
}

void TrackListController::setCancelHandler(const QString& key, std::function<bool()> handler) {
    m_cancelHandlers[key] = std::move(handler);
}

void TrackListController::removeCancelHandler(const QString& key) { m_cancelHandlers.erase(key); }

bool TrackListController::cancel() {
    for (const auto& [key, handler] : m_cancelHandlers)
        if (handler && handler())
            return true;
    return false;
}

void TrackListController::setRemotePreviewProgress(const Progress& progress) {
    remotePreviewProgress = progress;
    if (m_list)
        m_list->previewProgressChanged(progress);
}

}  // namespace marovelle
