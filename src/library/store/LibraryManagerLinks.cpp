// Pasted source links become placeholder jobs that the import queue runs through the
// add-in serving each link. Which add-in serves a link is the add-in manager's decision.

#include "text/TextLookup.h"
#include "library/addins/AddInManager.h"
#include "library/addins/SourceURL.h"
#include "library/import/AddInDownloadImport.h"
#include "library/store/LibraryManager.h"

namespace marovelle {

namespace {

constexpr size_t maxLinksPerPaste = 100;
// Open imports (running and queued) the live link field may lead to.
constexpr int liveImportLimit = 4;

}  // namespace

void LibraryManager::setAddInProviders(std::function<std::vector<InstalledAddIn>()> providers) {
    m_addInProviders = std::move(providers);
}

std::vector<InstalledAddIn> LibraryManager::installedAddIns() const {
    if (m_addInProviders)
        return m_addInProviders();
    return m_addIns ? m_addIns->installed() : std::vector<InstalledAddIn>();
}

int LibraryManager::addLinks(const QString& text) {
    const auto resolved =
        AddInManager::resolveLinks(text, installedAddIns());
    const size_t count = resolved.links.size();
    if (count >= 1 && count <= maxLinksPerPaste && resolved.unmatched.empty()) {
        importViaAddIn(resolved.links, false);
        return int(count);
    }
    // All or nothing: a paste is one decision of the user.
    setLastMessage(localizedText(
        QStringLiteral("Nicht alle Links passen zu genau einem aktiven Add-in. Prüfe die Adressen oder deine Add-ins.")));
    return 0;
}

LibraryManager::LiveAddResult LibraryManager::liveAdd(const QString& text) {
    const auto resolved =
        AddInManager::resolveLinks(text, installedAddIns());
    const size_t count = resolved.links.size();
    if (count == 0)
        return {LiveAddResult::noLink};
    if (count > maxLinksPerPaste || !resolved.unmatched.empty())
        return {LiveAddResult::missingTool};
    if (m_counts.active + m_counts.queued + qint64(count) > liveImportLimit)
        return {LiveAddResult::busy};
    importViaAddIn(resolved.links, true);
    return {LiveAddResult::added, int(count)};
}

int LibraryManager::queueAddInItems(const std::vector<AddInCatalogItem>& items, const AddInCatalog& catalog,
                                    const InstalledAddIn& addIn, const QUuid& grant, bool live,
                                    const std::optional<QUuid>& playlistID) {
    if (!m_addIns)
        return 0;
    const AddInDownloadImport::Queueing to{m_queue, *this, *m_addIns, installedAddIns(),
                                           [this](const QUuid& id) { m_queue.addLiveRequest(id); }};
    return AddInDownloadImport::queueAddInItems(to, items, catalog, addIn, grant, live, playlistID);
}

void LibraryManager::importViaAddIn(const std::vector<QString>& links, bool live) {
    const QString title = localizedText(QStringLiteral("Import über Add-in"));
    for (const QString& link : links) {
        if (!validatedSourceURL(link))
            continue;
        Job job = Job::make(link, title);
        job.isPlaceholder = true;
        if (live)
            m_queue.addLiveRequest(job.id);
        // Each link is its own write: its row shows at once.
        m_tracks.write([&](JobList::Draft& draft) { draft.append(std::move(job)); });
    }
    startQueuedJobs();
}

}  // namespace marovelle
