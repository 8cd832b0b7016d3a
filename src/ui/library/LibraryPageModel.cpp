#include "ui/library/LibraryPageModel.h"

#include <QTimer>

#include <algorithm>

#include "library/store/LibraryManager.h"
#include "text/TextLookup.h"

namespace marovelle {

LibraryPageModel::LibraryPageModel(LibraryManager& manager, Actions actions, QObject* parent)
    : QObject(parent), m_manager(manager), m_actions(std::move(actions)), m_list(std::make_unique<TrackListView>()) {
    // An import changes the list many times in a row: the page rebuilds once per turn.
    connect(&m_manager, &LibraryManager::jobsChanged, this, &LibraryPageModel::scheduleRefresh);
    connect(&m_manager, &LibraryManager::countsChanged, this, &LibraryPageModel::followCounts);
    refresh();
    followCounts();
}

LibraryPageModel::~LibraryPageModel() = default;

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
    const JobList& jobs = m_manager.jobs();
    m_visible.assign(jobs.begin(), jobs.end());
    TrackListView::Inputs in;
    in.jobs = m_visible;
    in.draggable = true;
    in.activate = [this](const Job& job) {
        if (m_actions.play)
            m_actions.play(job);
    };
    m_list->apply(std::move(in));
    const int count = int(jobs.size());
    if (count != m_trackCount) {
        m_trackCount = count;
        emit contentChanged();
    }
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
