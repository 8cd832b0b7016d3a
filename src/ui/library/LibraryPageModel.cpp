#include "ui/library/LibraryPageModel.h"

#include <QTimer>

#include <algorithm>

#include "audio/player/Player.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"
#include "ui/library/UntaggedTitles.h"

namespace marovelle {

LibraryPageModel::LibraryPageModel(Services services, Actions actions, QObject* parent)
    : QObject(parent),
      m_manager(services.manager),
      m_clock(services.clock),
      m_feed(services.feed),
      m_player(services.player),
      m_work(services.work),
      m_level(std::move(services.level)),
      m_actions(std::move(actions)),
      m_list(std::make_unique<TrackListView>()) {
    // An import changes the list many times in a row: the page rebuilds once per turn.
    connect(&m_manager, &LibraryManager::jobsChanged, this, &LibraryPageModel::scheduleRefresh);
    connect(&m_manager, &LibraryManager::playlistsChanged, this, &LibraryPageModel::scheduleRefresh);
    connect(&m_manager, &LibraryManager::foldersChanged, this, &LibraryPageModel::scheduleRefresh);
    connect(&m_manager, &LibraryManager::smartPlaylistsChanged, this, &LibraryPageModel::scheduleRefresh);
    connect(&m_manager, &LibraryManager::countsChanged, this, &LibraryPageModel::followCounts);
    if (m_feed)
        connect(m_feed, &LibraryFeed::artistsChanged, this, &LibraryPageModel::scheduleRefresh);
    if (m_player)
        connect(m_player, &Player::currentChanged, this, &LibraryPageModel::scheduleRefresh);
    // The application hands the state in right away: the first list is made once, for it.
    scheduleRefresh();
    followCounts();
}

LibraryPageModel::~LibraryPageModel() {
    m_clock.cancel(m_pendingSearch);
}

double LibraryPageModel::importLineShare(bool importing, double progress) {
    if (!importing)
        return 0;
    return std::clamp(progress, 0.02, 1.0);
}

QVariantMap LibraryPageModel::emptyState() {
    const auto tile = [](const char* icon, const QString& caption, const char* id = "", const QString& help = {}) {
        return QVariantMap{{QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("caption"), caption},
                           {QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("help"), help}};
    };
    return {
        {QStringLiteral("icon"), QStringLiteral("square.and.arrow.down.on.square")},
        {QStringLiteral("title"), localizedText(QStringLiteral("Hol deine Musik rein"))},
        {QStringLiteral("message"),
         localizedText(QStringLiteral(
             "Zieh einen Ordner ins Fenster oder wähl ihn aus. Marovelle misst Tempo, Tonart und Lautheit gleich mit – deine Dateien bleiben, wo sie sind."))},
        {QStringLiteral("keys"), QStringLiteral("⌘O")},
        {QStringLiteral("keysLabel"), localizedText(QStringLiteral("Tastaturkürzel ")) + QStringLiteral("⌘O")},
        {QStringLiteral("action"), localizedText(QStringLiteral("Musik hinzufügen"))},
        {QStringLiteral("actionIcon"), QStringLiteral("folder.badge.plus")},
        {QStringLiteral("tiles"),
         QVariantList{tile("metronome.fill", localizedText(QStringLiteral("Tempo & Tonart"))),
                      tile("slider.vertical.3", localizedText(QStringLiteral("Pegel & Stille"))),
                      tile("waveform", localizedText(QStringLiteral("Wellenform & Cues"))),
                      tile("text.badge.plus", localizedText(QStringLiteral("Eigene Playlists")), "empty-library-playlists",
                           localizedText(QStringLiteral("Playlists öffnen und eine eigene Playlist anlegen")))}},
    };
}

QVariantList LibraryPageModel::toolbar() {
    const auto entry = [](const char* id, const QString& title, const char* icon, const QString& help) {
        return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("help"), help}};
    };
    return {entry("party", localizedText(QStringLiteral("Party-Modus")), "party.popper",
                  localizedText(QStringLiteral("Party-Modus: großer Player mit Auto-Mix und Tempo-Fader (⇧⌘P)"))),
            entry("dj", localizedText(QStringLiteral("DJ-Modus")), "dial.medium",
                  localizedText(QStringLiteral("DJ-Modus: zwei Decks mixen (⇧⌘D)"))),
            entry("folder", localizedText(QStringLiteral("Zielordner")), "folder",
                  localizedText(QStringLiteral("Zielordner öffnen (⇧⌘O)"))),
            entry("settings", localizedText(QStringLiteral("Einstellungen")), "gearshape",
                  localizedText(QStringLiteral("Einstellungen (⌘,)")))};
}

void LibraryPageModel::addMusic() {
    if (m_actions.addMusic)
        m_actions.addMusic();
}

void LibraryPageModel::openPlaylists() {
    if (m_actions.openPlaylists)
        m_actions.openPlaylists();
}

void LibraryPageModel::trigger(const QString& id) {
    if (m_actions.toolbar)
        m_actions.toolbar(id);
}

void LibraryPageModel::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refreshPending)
            refresh();
    });
}

void LibraryPageModel::refresh() {
    m_refreshPending = false;
    m_refreshed = true;
    std::optional<Player::Track> current;
    if (m_player)
        current = m_player->current();
    const LibraryVisibleTracks::Key key{m_state.library,           m_state.search,
                                        m_state.sort,              m_state.ascending,
                                        m_manager.jobsRevision(),  m_manager.playlistsRevision(),
                                        current ? std::optional<QUuid>(current->id) : std::nullopt};
    const JobList& visible = m_memo.visible(key, {m_manager, m_feed, current});
    const bool listChanged = !visible.isSameList(m_visible);
    m_visible = visible;
    if (listChanged) {
        TrackListView::Inputs in;
        in.jobs = m_visible;
        in.draggable = true;
        in.sort = m_state.sort;
        in.ascending = m_state.ascending;
        in.onSort = [this](TrackSort::Value clicked) {
            const auto [key, ascending] = sortAfterClick(m_state.sort, m_state.ascending, clicked);
            if (m_actions.sort)
                m_actions.sort(key, ascending);
        };
        in.activate = [this](const Job& job) {
            if (m_actions.play)
                m_actions.play(job);
        };
        m_list->apply(std::move(in));
    }
    countUntagged();
    const int count = int(m_manager.jobs().size());
    const QString title = LibraryTitles::title(m_state.library, m_manager, m_feed);
    const QString subtitle = LibraryTitles::subtitle(m_state.library, m_manager, m_visible,
                                                     m_level ? m_level() : std::nullopt);
    if (listChanged || count != m_trackCount || title != m_title || subtitle != m_subtitle) {
        m_trackCount = count;
        m_title = title;
        m_subtitle = subtitle;
        emit contentChanged();
    }
}

void LibraryPageModel::countUntagged() {
    if (m_manager.jobsRevision() == m_countedRevision)
        return;
    m_countedRevision = m_manager.jobsRevision();
    const quint64 generation = ++m_countGeneration;
    const auto take = [this, generation](int n) {
        if (generation != m_countGeneration || n == m_untagged)
            return;
        m_untagged = n;
        emit untaggedChanged();
    };
    if (!m_work) {
        take(UntaggedTitles::count(m_manager.jobs()));
        return;
    }
    m_work->run(BackgroundWork::Priority::background, [jobs = m_manager.jobs()] { return UntaggedTitles::count(jobs); },
                this, take);
}

void LibraryPageModel::setState(const State& state) {
    if (state == m_state && m_refreshed)
        return;
    const bool searchChanged = state.search != m_state.search;
    m_state = state;
    if (searchChanged)
        emit searchTextChanged();
    refresh();
}

void LibraryPageModel::typeSearch(const QString& text) {
    m_clock.cancel(m_pendingSearch);
    m_pendingSearch = 0;
    if (text == m_state.search || !m_actions.search)
        return;
    if (text.isEmpty()) {
        m_actions.search(text);
        return;
    }
    m_pendingSearch = m_clock.after(searchPauseMs, [this, text] {
        m_pendingSearch = 0;
        m_actions.search(text);
    });
}

std::pair<TrackSort::Value, bool> LibraryPageModel::sortAfterClick(TrackSort::Value current, bool ascending,
                                                                  TrackSort::Value clicked) {
    if (clicked == current)
        return {current, !ascending};
    return {clicked, TrackSort::ascendingByDefault(clicked)};
}

QString LibraryPageModel::searchPrompt() {
    return localizedText(QStringLiteral("Suchen"));
}

void LibraryPageModel::followCounts() {
    const bool importing = m_manager.isImporting();
    const double share = importLineShare(importing, m_manager.counts().progress);
    if (importing == m_importing && share == m_importProgress)
        return;
    m_importing = importing;
    m_importProgress = share;
    emit progressChanged();
}

}  // namespace marovelle
