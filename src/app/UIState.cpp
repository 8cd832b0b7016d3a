#include "app/UIState.h"
#include "library/settings/StoredValue.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "app/InterfaceEvents.h"
#include "library/model/Coding.h"

namespace marovelle {

namespace {


QPointer<UIState>& currentInstance() {
    static QPointer<UIState> instance;
    return instance;
}

QSettings defaults() { return stored::userDefaults(); }
using stored::boolean;
using stored::text;

void write(const QString& key, const QVariant& value) {
    auto settings = defaults();
    settings.setValue(key, value);
}

template <class T>
bool change(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

UIState::UIState(Clock& clock, InterfaceEvents* events, QObject* parent)
    : QObject(parent), m_selection(new LibrarySelection(this)), m_clock(clock), m_events(events) {
    auto settings = defaults();

    if (auto raw = text(settings.value(QStringLiteral("djSettingsGroup"))))
        m_djSettingsGroup = DJSettingsGroup::fromRawValue(*raw).value_or(DJSettingsGroup::audio);

    for (const QString& text : settings.value(QStringLiteral("sidebarCollapsedFolders")).toStringList())
        if (auto id = coding::parseUuid(text))
            m_collapsedFolders.insert(*id);

    const auto storedProMode = boolean(settings.value(QStringLiteral("proMode")));
    m_proMode = storedProMode.value_or(true);

    if (auto raw = text(settings.value(QStringLiteral("trackSort"))))
        m_sort = TrackSort::fromRawValue(*raw).value_or(TrackSort::manual);
    m_sortAscending = boolean(settings.value(QStringLiteral("trackSortAscending"))).value_or(true);

    // Older column sets predate the artist column: add it once, then leave the user's choice alone.
    const QString knowArtistKey = QStringLiteral("trackColumnsKnowArtist");
    const bool knowsArtist = boolean(settings.value(knowArtistKey)).value_or(false);
    if (auto stored = text(settings.value(QStringLiteral("trackColumns")))) {
        m_columns = TrackColumn::decodeSet(*stored);
        if (!knowsArtist) {
            settings.setValue(knowArtistKey, true);
            m_columns.insert(TrackColumn::artist);
            settings.setValue(QStringLiteral("trackColumns"), TrackColumn::encodeSet(m_columns));
        }
    } else {
        settings.setValue(knowArtistKey, true);
        if (storedProMode == false)
            m_columns = {TrackColumn::artist, TrackColumn::rating, TrackColumn::bpm, TrackColumn::duration};
        else
            m_columns = {TrackColumn::artist, TrackColumn::rating,   TrackColumn::key,
                         TrackColumn::bpm,    TrackColumn::loudness, TrackColumn::duration};
    }

    m_libraryMode = LibraryViewMode::fromStored(text(settings.value(QStringLiteral("libraryViewMode"))).value_or(QString()));
    m_libraryDensity = TrackDensity::fromStored(text(settings.value(QStringLiteral("libraryDensity"))).value_or(QString()));

}

UIState::~UIState() = default;

UIState* UIState::current() { return currentInstance().data(); }

void UIState::setCurrent(UIState* ui) { currentInstance() = ui; }

void UIState::announceSheet() {
    if (m_events)
        m_events->postSheetBeginning();
}

#define MV_SETTER(name, field, signal) \
    void UIState::name(bool v) {       \
        if (change(field, v))          \
            emit signal();             \
    }
// A flag that presents a sheet: raising it begins one.
#define MV_SHEET_SETTER(name, field, signal) \
    void UIState::name(bool v) {             \
        if (!change(field, v))               \
            return;                          \
        if (v)                               \
            announceSheet();                 \
        emit signal();                       \
    }
MV_SETTER(setShowSettings, m_showSettings, showSettingsChanged)
MV_SETTER(setShowSetup, m_showSetup, showSetupChanged)
MV_SHEET_SETTER(setShowWhatsNew, m_showWhatsNew, showWhatsNewChanged)
MV_SETTER(setShowAccount, m_showAccount, showAccountChanged)
MV_SHEET_SETTER(setShowProfile, m_showProfile, showProfileChanged)
MV_SHEET_SETTER(setShowInvites, m_showInvites, showInvitesChanged)
MV_SHEET_SETTER(setShowRekordbox, m_showRekordbox, showRekordboxChanged)
MV_SHEET_SETTER(setShowBackups, m_showBackups, showBackupsChanged)
MV_SETTER(setShowSmartTagging, m_showSmartTagging, showSmartTaggingChanged)
MV_SETTER(setShowWelcome, m_showWelcome, showWelcomeChanged)
MV_SETTER(setPartyMode, m_partyMode, partyModeChanged)
MV_SETTER(setDjMode, m_djMode, djModeChanged)
#undef MV_SETTER
#undef MV_SHEET_SETTER

void UIState::setRelink(std::shared_ptr<RelinkSession> v) {
    if (change(m_relink, v))
        emit relinkChanged();
}

void UIState::setPendingInviteCode(const std::optional<QString>& v) {
    if (change(m_pendingInviteCode, v))
        emit pendingInviteCodeChanged();
}

void UIState::setSettingsTab(SettingsTab::Value v) {
    if (change(m_settingsTab, v))
        emit settingsTabChanged();
}

void UIState::setSettingsGeneralGroup(SettingsGeneralGroup::Value v) {
    if (change(m_settingsGeneralGroup, v))
        emit settingsGeneralGroupChanged();
}

void UIState::setDJSettingsGroup(DJSettingsGroup::Value v) {
    const bool changed = change(m_djSettingsGroup, v);
    write(QStringLiteral("djSettingsGroup"), DJSettingsGroup::rawValue(v));
    if (changed)
        emit djSettingsGroupChanged();
}

void UIState::setLibrary(const LibraryFilter& v) {
    const bool changed = change(m_library, v);
    libraryDidChange();
    if (changed)
        emit libraryChanged();
}

void UIState::libraryDidChange() {
    // These two crates only make sense newest first.
    if (m_library.isCrate(SmartCrate::recent)) {
        setSort(TrackSort::added);
        setSortAscending(false);
    } else if (m_library.isCrate(SmartCrate::lastPlayed)) {
        setSort(TrackSort::lastPlayed);
        setSortAscending(false);
    }
}

void UIState::setPlaylistPrompt(const std::optional<PlaylistPrompt>& v) {
    if (!change(m_playlistPrompt, v))
        return;
    if (v)
        announceSheet();
    emit playlistPromptChanged();
}

void UIState::setFolderPrompt(const std::optional<FolderPrompt>& v) {
    if (!change(m_folderPrompt, v))
        return;
    if (v)
        announceSheet();
    emit folderPromptChanged();
}

void UIState::setSmartPlaylistPrompt(const std::optional<SmartPlaylistPrompt>& v) {
    if (!change(m_smartPlaylistPrompt, v))
        return;
    if (v)
        announceSheet();
    emit smartPlaylistPromptChanged();
}

void UIState::setPlaylistSheet(const std::optional<PlaylistSheet>& v) {
    if (!change(m_playlistSheet, v))
        return;
    if (v)
        announceSheet();
    emit playlistSheetChanged();
}

void UIState::setCollapsedFolders(const QSet<QUuid>& v) {
    const bool changed = change(m_collapsedFolders, v);
    QStringList texts;
    for (const QUuid& id : m_collapsedFolders)
        texts << coding::uuidText(id);
    texts.sort();
    write(QStringLiteral("sidebarCollapsedFolders"), texts);
    if (changed)
        emit collapsedFoldersChanged();
}

void UIState::setFolderExpanded(const QUuid& folder, bool expanded) {
    QSet<QUuid> folders = m_collapsedFolders;
    if (expanded)
        folders.remove(folder);
    else
        folders.insert(folder);
    setCollapsedFolders(folders);
}

void UIState::setTagEditor(const std::optional<Job>& v) {
    if (change(m_tagEditor, v))
        emit tagEditorChanged();
}

void UIState::setDJExit(const std::optional<DJExitStakes>& v) {
    if (change(m_djExit, v))
        emit djExitChanged();
}

void UIState::setProModeValue(bool v) {
    const bool changed = change(m_proMode, v);
    write(QStringLiteral("proMode"), v);
    if (changed)
        emit proModeChanged();
}

void UIState::setProMode(bool wanted) {
    if (wanted == m_proMode)
        return;
    if (m_pressFeedback)
        m_pressFeedback();
    setProModeValue(wanted);
}

void UIState::setSearchText(const QString& v) {
    if (change(m_searchText, v))
        emit searchTextChanged();
}

void UIState::setSort(TrackSort::Value v) {
    const bool changed = change(m_sort, v);
    write(QStringLiteral("trackSort"), TrackSort::rawValue(v));
    if (changed)
        emit sortChanged();
}

void UIState::setSortAscending(bool v) {
    const bool changed = change(m_sortAscending, v);
    write(QStringLiteral("trackSortAscending"), v);
    if (changed)
        emit sortAscendingChanged();
}

void UIState::setColumns(const QSet<TrackColumn::Value>& v) {
    const bool changed = change(m_columns, v);
    write(QStringLiteral("trackColumns"), TrackColumn::encodeSet(v));
    if (changed)
        emit columnsChanged();
}

void UIState::setLibraryMode(LibraryViewMode::Value v) {
    const bool changed = change(m_libraryMode, v);
    write(QStringLiteral("libraryViewMode"), LibraryViewMode::rawValue(v));
    if (changed)
        emit libraryModeChanged();
}

void UIState::setLibraryDensity(TrackDensity::Value v) {
    const bool changed = change(m_libraryDensity, v);
    write(QStringLiteral("libraryDensity"), TrackDensity::rawValue(v));
    if (changed)
        emit libraryDensityChanged();
}

void UIState::setSidebarDropTarget(const std::optional<SidebarDropTarget>& v) {
    if (change(m_sidebarDropTarget, v))
        emit sidebarDropTargetChanged();
}

void UIState::setToast(const std::optional<Toast>& v) {
    if (change(m_toast, v))
        emit toastChanged();
}

void UIState::setLiveSectionRequest(const std::optional<QString>& v) {
    if (change(m_liveSectionRequest, v))
        emit liveSectionRequestChanged();
}

void UIState::showToast(const QString& icon, const QString& text, std::optional<QUrl> reveal,
                        std::function<void()> undo, std::optional<QColor> tint, std::function<void()> open,
                        double seconds) {
    Toast toast;
    toast.icon = icon;
    toast.text = text;
    toast.reveal = std::move(reveal);
    toast.undo = std::move(undo);
    toast.tint = tint;
    toast.open = std::move(open);
    const QUuid id = toast.id;
    const bool hasAction = toast.hasAction();
    setToast(std::move(toast));
    emit announcement(text);

    // Someone listening needs time to reach the toast's buttons.
    double stay = seconds;
    if (hasAction && m_screenReaderRunning && m_screenReaderRunning())
        stay = std::max(stay, 12.0);
    // The clock may outlive this state (a partner's mirror).
    m_clock.after(int(std::lround(stay * 1000)), [self = QPointer<UIState>(this), id] {
        if (self)
            self->expireToast(id);
    });
}

void UIState::expireToast(const QUuid& id) {
    // A replaced toast never removes its successor.
    if (m_toast && m_toast->id == id)
        setToast(std::nullopt);
}

void UIState::openSettings(SettingsTab::Value tab, std::optional<SettingsGeneralGroup::Value> general,
                           std::optional<DJSettingsGroup::Value> dj) {
    setSettingsTab(tab);
    if (tab == SettingsTab::general)
        setSettingsGeneralGroup(general.value_or(SettingsGeneralGroup::personal));
    if (dj)
        setDJSettingsGroup(*dj);
    setShowSettings(true);
}

void UIState::openPlaylistRoute(const PlaylistOpenRoute& route) {
    setPlaylistSheet(route.kind == PlaylistOpenRoute::file ? PlaylistSheet::importing(route.url)
                                                           : PlaylistSheet::openingShared(route.id));
}

void UIState::requestDJExit(const DJExitStakes& stakes) {
    if (stakes.isEmpty())
        setDjMode(false);
    else
        setDJExit(stakes);
}

}  // namespace marovelle
