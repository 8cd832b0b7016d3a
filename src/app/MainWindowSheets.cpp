#include "app/MainWindowSheets.h"

#include "app/UIState.h"
#include "text/TextLookup.h"

namespace marovelle {

MainWindowSheets::MainWindowSheets(UIState& ui, QObject* parent) : QObject(parent), m_ui(ui) {
    for (const auto signal :
         {&UIState::showSettingsChanged, &UIState::relinkChanged, &UIState::showBackupsChanged,
          &UIState::playlistPromptChanged, &UIState::folderPromptChanged, &UIState::smartPlaylistPromptChanged,
          &UIState::playlistSheetChanged, &UIState::tagEditorChanged, &UIState::showWhatsNewChanged,
          &UIState::showSetupChanged, &UIState::showRekordboxChanged, &UIState::showSmartTaggingChanged,
          &UIState::showProfileChanged, &UIState::showAccountChanged})
        connect(&m_ui, signal, this, &MainWindowSheets::changed);
}

bool MainWindowSheets::requested(Sheet sheet, const UIState& ui) {
    switch (sheet) {
    case settings: return ui.showSettings();
    case relink: return ui.relink() != nullptr;
    case backups: return ui.showBackups();
    case playlistPrompt: return ui.playlistPrompt().has_value();
    case folderPrompt: return ui.folderPrompt().has_value();
    case smartPlaylistPrompt: return ui.smartPlaylistPrompt().has_value();
    case playlistSheet: return ui.playlistSheet().has_value();
    case tagEditor: return ui.tagEditor().has_value();
    case whatsNew: return ui.showWhatsNew();
    case setup: return ui.showSetup();
    case rekordbox: return ui.showRekordbox();
    case smartTagging: return ui.showSmartTagging();
    case profile: return ui.showProfile();
    case account: return ui.showAccount();
    }
    return false;
}

void MainWindowSheets::close(Sheet sheet, UIState& ui) {
    switch (sheet) {
    case settings: ui.setShowSettings(false); break;
    case relink: ui.setRelink(nullptr); break;
    case backups: ui.setShowBackups(false); break;
    case playlistPrompt: ui.setPlaylistPrompt(std::nullopt); break;
    case folderPrompt: ui.setFolderPrompt(std::nullopt); break;
    case smartPlaylistPrompt: ui.setSmartPlaylistPrompt(std::nullopt); break;
    case playlistSheet: ui.setPlaylistSheet(std::nullopt); break;
    case tagEditor: ui.setTagEditor(std::nullopt); break;
    case whatsNew: ui.setShowWhatsNew(false); break;
    case setup: ui.setShowSetup(false); break;
    case rekordbox: ui.setShowRekordbox(false); break;
    case smartTagging: ui.setShowSmartTagging(false); break;
    case profile: ui.setShowProfile(false); break;
    case account: ui.setShowAccount(false); break;
    }
}

QString MainWindowSheets::titleOf(Sheet sheet) {
    switch (sheet) {
    case settings: return localizedText(QStringLiteral("Einstellungen"));
    case relink: return localizedText(QStringLiteral("Fehlende Dateien"));
    case backups: return localizedText(QStringLiteral("Sicherungen"));
    case playlistPrompt: return localizedText(QStringLiteral("Neue Playlist"));
    case folderPrompt: return localizedText(QStringLiteral("Neuer Ordner"));
    case smartPlaylistPrompt: return QStringLiteral("Smart Playlist");
    case playlistSheet: return QStringLiteral("Playlist");
    case tagEditor: return localizedText(QStringLiteral("Tags bearbeiten"));
    case whatsNew: return localizedText(QStringLiteral("Neu in Marovelle"));
    case setup: return localizedText(QStringLiteral("Einrichtung"));
    case rekordbox: return QStringLiteral("rekordbox");
    case smartTagging: return QStringLiteral("Smart Tagging");
    case profile: return localizedText(QStringLiteral("Profil"));
    case account: return localizedText(QStringLiteral("Konto"));
    }
    return {};
}

void MainWindowSheets::setLaunchReady(bool ready) {
    if (ready == m_launchReady)
        return;
    m_launchReady = ready;
    emit changed();
}

std::optional<MainWindowSheets::Sheet> MainWindowSheets::current() const {
    for (Sheet sheet : allSheets)
        if (!hostedElsewhere(sheet) && presented(sheet, m_ui, m_launchReady))
            return sheet;
    return std::nullopt;
}

QString MainWindowSheets::title() const {
    const auto sheet = current();
    return sheet ? titleOf(*sheet) : QString();
}

QString MainWindowSheets::closeTitle() const {
    return localizedText(QStringLiteral("Schließen"));
}

void MainWindowSheets::closeCurrent() {
    const auto sheet = current();
    if (!sheet)
        return;
    close(*sheet, m_ui);
    if (*sheet == setup && m_onSetupClosed)
        m_onSetupClosed();
}

}  // namespace marovelle
