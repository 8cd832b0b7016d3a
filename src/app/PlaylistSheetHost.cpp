#include "app/PlaylistSheetHost.h"

#include "app/UIState.h"

#include <utility>

namespace marovelle {

PlaylistSheetHost::PlaylistSheetHost(UIState& ui, LibraryManager& manager, AddInManager& addIns, BackgroundWork& work,
                                     QObject* parent)
    : QObject(parent), m_ui(ui), m_manager(manager), m_addIns(addIns), m_work(work) {
    connect(&m_ui, &UIState::playlistSheetChanged, this, &PlaylistSheetHost::follow);
    follow();
}

PlaylistSheetHost::~PlaylistSheetHost() = default;

void PlaylistSheetHost::follow() {
    const std::optional<PlaylistSheet>& sheet = m_ui.playlistSheet();
    if (sheet == m_shown)
        return;
    m_shown = sheet;
    if (!sheet || sheet->kind != PlaylistSheet::importFile) {
        if (m_exchangeImport) {
            std::exchange(m_exchangeImport, nullptr)->deleteLater();
            emit exchangeImportChanged();
        }
        return;
    }
    PlaylistExchangeModel::Services services{m_manager, m_addIns, m_work, {}, {}};
    UIState* ui = &m_ui;
    services.showPlaylist = [ui](const QUuid& id) {
        const LibraryFilter filter = LibraryFilter::ofUserPlaylist(id);
        if (!(ui->library() == filter))
            ui->setLibrary(filter);
    };
    services.dismiss = [ui] { ui->setPlaylistSheet(std::nullopt); };
    if (m_exchangeImport)
        m_exchangeImport->deleteLater();
    m_exchangeImport = new PlaylistExchangeModel(std::move(services), sheet->file, this);
    emit exchangeImportChanged();
    // The sheet comes on screen with the request.
    m_exchangeImport->appear();
}

}  // namespace marovelle
