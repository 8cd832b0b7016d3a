#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include "app/DJExitStakes.h"
#include "app/DJSettingsGroup.h"
#include "app/FolderPrompt.h"
#include "ui/library/LibraryFilter.h"
#include "app/PlaylistPrompt.h"
#include "app/PlaylistSheet.h"
#include "app/SettingsGeneralGroup.h"
#include "app/SettingsDestination.h"
#include "app/SettingsTab.h"
#include "app/SmartPlaylistPrompt.h"
#include "community/PlaylistOpenRoute.h"
#include "library/maintenance/LibrarySelection.h"
#include "library/model/Job.h"
#include "library/playlists/TrackSort.h"
#include "ui/library/LibraryViewMode.h"
#include "ui/library/RelinkSession.h"
#include "ui/library/SidebarDropTarget.h"
#include "ui/library/TrackColumn.h"
#include "ui/kit/tracktable/TrackDensity.h"
#include "ui/settings/SetupLaunch.h"
#include "platform/work/Clock.h"

namespace marovelle {

class InterfaceEvents;

// The interface's own state for the whole process: open sheets and prompts, settings
// navigation, the library page's filter, sort and columns, the modes and the toast.
// Main thread only. Nine fields are kept in the user defaults.
class UIState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool showSetup READ showSetup WRITE setShowSetup NOTIFY showSetupChanged)
    Q_PROPERTY(bool showWhatsNew READ showWhatsNew WRITE setShowWhatsNew NOTIFY showWhatsNewChanged)
    Q_PROPERTY(bool showAccount READ showAccount WRITE setShowAccount NOTIFY showAccountChanged)
    Q_PROPERTY(bool showProfile READ showProfile WRITE setShowProfile NOTIFY showProfileChanged)
    Q_PROPERTY(bool showInvites READ showInvites WRITE setShowInvites NOTIFY showInvitesChanged)
    Q_PROPERTY(bool showRekordbox READ showRekordbox WRITE setShowRekordbox NOTIFY showRekordboxChanged)
    Q_PROPERTY(bool showBackups READ showBackups WRITE setShowBackups NOTIFY showBackupsChanged)
    Q_PROPERTY(bool showSmartTagging READ showSmartTagging WRITE setShowSmartTagging NOTIFY showSmartTaggingChanged)
    Q_PROPERTY(bool showWelcome READ showWelcome WRITE setShowWelcome NOTIFY showWelcomeChanged)
    Q_PROPERTY(bool partyMode READ partyMode WRITE setPartyMode NOTIFY partyModeChanged)
    Q_PROPERTY(bool djMode READ djMode WRITE setDjMode NOTIFY djModeChanged)
    Q_PROPERTY(bool proMode READ proMode WRITE setProModeValue NOTIFY proModeChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending WRITE setSortAscending NOTIFY sortAscendingChanged)
    Q_PROPERTY(QString sortName READ sortName NOTIFY sortChanged)
    Q_PROPERTY(QString libraryModeName READ libraryModeName NOTIFY libraryModeChanged)
    Q_PROPERTY(QString libraryDensityName READ libraryDensityName NOTIFY libraryDensityChanged)
    Q_PROPERTY(QString settingsTabName READ settingsTabName NOTIFY settingsTabChanged)
    Q_PROPERTY(QString djSettingsGroupName READ djSettingsGroupName NOTIFY djSettingsGroupChanged)
    Q_PROPERTY(bool hasToast READ hasToast NOTIFY toastChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(QString toastIcon READ toastIcon NOTIFY toastChanged)
    Q_PROPERTY(LibrarySelection* selection READ selection CONSTANT)

public:
    // The transient message at the bottom of the window. A toast is its `id`: two
    // showings of the same text are two toasts.
    struct Toast {
        QUuid id = QUuid::createUuid();
        QString icon;
        QString text;
        std::optional<QUrl> reveal;
        std::function<void()> undo;
        std::optional<QColor> tint;
        std::function<void()> open;

        bool hasAction() const { return reveal.has_value() || bool(undo) || bool(open); }
        bool operator==(const Toast& other) const { return id == other.id; }
    };

    // Toasts expire on `clock`. `events` hears of every sheet this state begins. A
    // back-to-back session's mirror of the partner's interface is handed none: nothing on
    // this screen reacts to it.
    explicit UIState(Clock& clock, InterfaceEvents* events = nullptr, QObject* parent = nullptr);
    ~UIState() override;

    // The application's UI state for code without a view; none once it is gone. Only the
    // application sets it, to the one it owns, never to a mirror.
    static UIState* current();
    static void setCurrent(UIState* ui);

    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool v);
    bool showSetup() const { return m_showSetup; }
    void setShowSetup(bool v);
    bool showWhatsNew() const { return m_showWhatsNew; }
    void setShowWhatsNew(bool v);
    bool showAccount() const { return m_showAccount; }
    void setShowAccount(bool v);
    bool showProfile() const { return m_showProfile; }
    void setShowProfile(bool v);
    bool showInvites() const { return m_showInvites; }
    void setShowInvites(bool v);
    bool showRekordbox() const { return m_showRekordbox; }
    void setShowRekordbox(bool v);
    const std::shared_ptr<RelinkSession>& relink() const { return m_relink; }
    void setRelink(std::shared_ptr<RelinkSession> v);
    bool showBackups() const { return m_showBackups; }
    void setShowBackups(bool v);
    bool showSmartTagging() const { return m_showSmartTagging; }
    void setShowSmartTagging(bool v);
    const std::optional<QString>& pendingInviteCode() const { return m_pendingInviteCode; }
    void setPendingInviteCode(const std::optional<QString>& v);
    bool showWelcome() const { return m_showWelcome; }
    void setShowWelcome(bool v);
    std::optional<SetupLaunch> setupLaunch;  // not published

    SettingsTab::Value settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab::Value v);
    QString settingsTabName() const { return SettingsTab::rawValue(m_settingsTab); }
    SettingsGeneralGroup::Value settingsGeneralGroup() const { return m_settingsGeneralGroup; }
    void setSettingsGeneralGroup(SettingsGeneralGroup::Value v);
    DJSettingsGroup::Value djSettingsGroup() const { return m_djSettingsGroup; }
    void setDJSettingsGroup(DJSettingsGroup::Value v);
    QString djSettingsGroupName() const { return DJSettingsGroup::rawValue(m_djSettingsGroup); }

    LibrarySelection* selection() const { return m_selection; }

    const LibraryFilter& library() const { return m_library; }
    void setLibrary(const LibraryFilter& v);

    const std::optional<PlaylistPrompt>& playlistPrompt() const { return m_playlistPrompt; }
    void setPlaylistPrompt(const std::optional<PlaylistPrompt>& v);
    const std::optional<FolderPrompt>& folderPrompt() const { return m_folderPrompt; }
    void setFolderPrompt(const std::optional<FolderPrompt>& v);
    const std::optional<SmartPlaylistPrompt>& smartPlaylistPrompt() const { return m_smartPlaylistPrompt; }
    void setSmartPlaylistPrompt(const std::optional<SmartPlaylistPrompt>& v);
    const std::optional<PlaylistSheet>& playlistSheet() const { return m_playlistSheet; }
    void setPlaylistSheet(const std::optional<PlaylistSheet>& v);

    const QSet<QUuid>& collapsedFolders() const { return m_collapsedFolders; }
    void setCollapsedFolders(const QSet<QUuid>& v);
    // The sidebar folder's expanded state; writing it stores the whole collapsed set.
    Q_INVOKABLE bool folderExpanded(const QUuid& folder) const { return !m_collapsedFolders.contains(folder); }
    Q_INVOKABLE void setFolderExpanded(const QUuid& folder, bool expanded);

    const std::optional<Job>& tagEditor() const { return m_tagEditor; }
    void setTagEditor(const std::optional<Job>& v);
    bool partyMode() const { return m_partyMode; }
    void setPartyMode(bool v);
    bool djMode() const { return m_djMode; }
    void setDjMode(bool v);
    const std::optional<DJExitStakes>& djExit() const { return m_djExit; }
    void setDJExit(const std::optional<DJExitStakes>& v);

    bool proMode() const { return m_proMode; }
    // Plain assignment (bindings); stores "proMode".
    void setProModeValue(bool v);
    // The simple/pro switch with its haptic pulse; nothing happens when already there.
    Q_INVOKABLE void setProMode(bool wanted);

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& v);
    TrackSort::Value sort() const { return m_sort; }
    void setSort(TrackSort::Value v);
    QString sortName() const { return TrackSort::rawValue(m_sort); }
    bool sortAscending() const { return m_sortAscending; }
    void setSortAscending(bool v);
    const QSet<TrackColumn::Value>& columns() const { return m_columns; }
    void setColumns(const QSet<TrackColumn::Value>& v);
    LibraryViewMode::Value libraryMode() const { return m_libraryMode; }
    void setLibraryMode(LibraryViewMode::Value v);
    QString libraryModeName() const { return LibraryViewMode::rawValue(m_libraryMode); }
    TrackDensity::Value libraryDensity() const { return m_libraryDensity; }
    void setLibraryDensity(TrackDensity::Value v);
    QString libraryDensityName() const { return TrackDensity::rawValue(m_libraryDensity); }

    const std::optional<SidebarDropTarget>& sidebarDropTarget() const { return m_sidebarDropTarget; }
    void setSidebarDropTarget(const std::optional<SidebarDropTarget>& v);
    QHash<SidebarDropTarget, QRectF> sidebarRowFrames;  // not published; replaced as a whole by the sidebar
    QPointF trackDropOrigin;                            // not published

    const std::optional<Toast>& toast() const { return m_toast; }
    void setToast(const std::optional<Toast>& v);
    bool hasToast() const { return m_toast.has_value(); }
    QString toastText() const { return m_toast ? m_toast->text : QString(); }
    QString toastIcon() const { return m_toast ? m_toast->icon : QString(); }

    const std::optional<QString>& liveSectionRequest() const { return m_liveSectionRequest; }
    void setLiveSectionRequest(const std::optional<QString>& v);

    // Shows a toast in place of the one on screen, announces it, and clears it after
    // `seconds` unless something replaced or cleared it before.
    void showToast(const QString& icon, const QString& text, std::optional<QUrl> reveal = std::nullopt,
                   std::function<void()> undo = {}, std::optional<QColor> tint = std::nullopt,
                   std::function<void()> open = {}, double seconds = 4);

    // Opens the settings at a place; a DJ group is remembered across launches.
    void openSettings(SettingsTab::Value tab, std::optional<SettingsGeneralGroup::Value> general = std::nullopt,
                      std::optional<DJSettingsGroup::Value> dj = std::nullopt);
    void openSettings(const SettingsDestination& destination) {
        openSettings(destination.tab, destination.general, destination.dj);
    }
    void openPlaylistRoute(const PlaylistOpenRoute& route);
    // Leaves DJ mode at once when nothing is at stake, else waits for the user's answer.
    void requestDJExit(const DJExitStakes& stakes);

    // Wiring: whether the screen reader runs, and the haptic pulse of the pro switch.
    void setScreenReaderRunning(std::function<bool()> probe) { m_screenReaderRunning = std::move(probe); }
    void setPressFeedback(std::function<void()> pulse) { m_pressFeedback = std::move(pulse); }

signals:
    void showSettingsChanged();
    void showSetupChanged();
    void showWhatsNewChanged();
    void showAccountChanged();
    void showProfileChanged();
    void showInvitesChanged();
    void showRekordboxChanged();
    void relinkChanged();
    void showBackupsChanged();
    void showSmartTaggingChanged();
    void pendingInviteCodeChanged();
    void showWelcomeChanged();
    void settingsTabChanged();
    void settingsGeneralGroupChanged();
    void djSettingsGroupChanged();
    void libraryChanged();
    void playlistPromptChanged();
    void folderPromptChanged();
    void smartPlaylistPromptChanged();
    void playlistSheetChanged();
    void collapsedFoldersChanged();
    void tagEditorChanged();
    void partyModeChanged();
    void djModeChanged();
    void djExitChanged();
    void proModeChanged();
    void searchTextChanged();
    void sortChanged();
    void sortAscendingChanged();
    void columnsChanged();
    void libraryModeChanged();
    void libraryDensityChanged();
    void sidebarDropTargetChanged();
    void toastChanged();
    void liveSectionRequestChanged();
    // The text of every toast, for the screen reader to speak.
    void announcement(const QString& text);

private:
    void libraryDidChange();
    void expireToast(const QUuid& id);
    // Tells the interface that a sheet or prompt begins (tooltips go away).
    void announceSheet();

    bool m_showSettings = false;
    bool m_showSetup = false;
    bool m_showWhatsNew = false;
    bool m_showAccount = false;
    bool m_showProfile = false;
    bool m_showInvites = false;
    bool m_showRekordbox = false;
    std::shared_ptr<RelinkSession> m_relink;
    bool m_showBackups = false;
    bool m_showSmartTagging = false;
    std::optional<QString> m_pendingInviteCode;
    bool m_showWelcome = false;
    SettingsTab::Value m_settingsTab = SettingsTab::general;
    SettingsGeneralGroup::Value m_settingsGeneralGroup = SettingsGeneralGroup::personal;
    DJSettingsGroup::Value m_djSettingsGroup = DJSettingsGroup::audio;
    LibrarySelection* m_selection;
    LibraryFilter m_library;
    std::optional<PlaylistPrompt> m_playlistPrompt;
    std::optional<FolderPrompt> m_folderPrompt;
    std::optional<SmartPlaylistPrompt> m_smartPlaylistPrompt;
    std::optional<PlaylistSheet> m_playlistSheet;
    QSet<QUuid> m_collapsedFolders;
    std::optional<Job> m_tagEditor;
    bool m_partyMode = false;
    bool m_djMode = false;
    std::optional<DJExitStakes> m_djExit;
    bool m_proMode = true;
    QString m_searchText;
    TrackSort::Value m_sort = TrackSort::manual;
    bool m_sortAscending = true;
    QSet<TrackColumn::Value> m_columns;
    LibraryViewMode::Value m_libraryMode = LibraryViewMode::table;
    TrackDensity::Value m_libraryDensity = TrackDensity::comfortable;
    std::optional<SidebarDropTarget> m_sidebarDropTarget;
    std::optional<Toast> m_toast;
    std::optional<QString> m_liveSectionRequest;

    std::function<bool()> m_screenReaderRunning;
    std::function<void()> m_pressFeedback;
    Clock& m_clock;
    QPointer<InterfaceEvents> m_events;
};

}  // namespace marovelle
