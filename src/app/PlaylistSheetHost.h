#pragma once

#include <QObject>
#include <QPointer>

#include "app/PlaylistExchangeModel.h"
#include "app/PlaylistSheet.h"

namespace marovelle {

class AddInManager;
class BackgroundWork;
class LibraryManager;
class UIState;

// Presents the UI state's pending playlist sheet: builds the sheet's state when a request
// comes, drops it when the request goes, so no state survives a sheet. Of the sheets only
// the exchange-file import is built; the others wait for their screens.
class PlaylistSheetHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")
    // The exchange-file import while the UI state asks for it; null otherwise.
    Q_PROPERTY(PlaylistExchangeModel* exchangeImport READ exchangeImport NOTIFY exchangeImportChanged)

public:
    PlaylistSheetHost(UIState& ui, LibraryManager& manager, AddInManager& addIns, BackgroundWork& work,
                      QObject* parent = nullptr);
    ~PlaylistSheetHost() override;

    PlaylistExchangeModel* exchangeImport() const { return m_exchangeImport; }
    // Whether a sheet of this kind is shown when asked for.
    static bool presents(PlaylistSheet::Case kind) { return kind == PlaylistSheet::importFile; }

signals:
    void exchangeImportChanged();

private:
    void follow();

    UIState& m_ui;
    LibraryManager& m_manager;
    AddInManager& m_addIns;
    BackgroundWork& m_work;
    std::optional<PlaylistSheet> m_shown;
    // A child of the host; a sheet that goes is deleted once the view let go of it.
    PlaylistExchangeModel* m_exchangeImport = nullptr;
};

}  // namespace marovelle
