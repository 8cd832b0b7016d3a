#include "app/PlaylistExchangeModel.h"

#include <algorithm>

#include "library/addins/AddInManager.h"
#include "library/addins/PlaylistExchangeFile.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

std::vector<SocialTrack> socialTracks(const PlaylistExchange& exchange) {
    std::vector<SocialTrack> tracks;
    tracks.reserve(exchange.tracks.size());
    for (const PlaylistExchange::Track& t : exchange.tracks) {
        SocialTrack track;
        track.id = t.id;
        track.title = t.title;
        track.artist = t.artist;
        tracks.push_back(std::move(track));
    }
    return tracks;
}

}  // namespace

PlaylistExchangeModel::PlaylistExchangeModel(Services services, std::optional<QUrl> initialFile, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_initialFile(std::move(initialFile)) {
    // The derived lists follow the library and the add-ins.
    connect(&m_services.manager, &LibraryManager::jobsChanged, this, &PlaylistExchangeModel::changed);
    connect(&m_services.addIns, &AddInManager::installedChanged, this, &PlaylistExchangeModel::changed);
}

void PlaylistExchangeModel::appear() {
    if (m_initialFile && !m_exchange)
        load(*m_initialFile);
}

void PlaylistExchangeModel::load(const QUrl& file) {
    m_reading = true;
    m_error.reset();
    const quint64 generation = ++m_generation;
    emit changed();
    using Result = std::expected<PlaylistExchange, PlaylistExchangeFile::Error>;
    m_services.work.run(
        BackgroundWork::Priority::normal, [path = file.toLocalFile()] { return PlaylistExchangeFile::read(path); }, this,
        [this, generation](Result result) {
            if (generation != m_generation)
                return;
            m_reading = false;
            if (result) {
                m_exchange = std::move(*result);
                m_importedID.reset();
                m_fetching = false;
            } else {
                // A file read before stays on screen under the error.
                m_error = PlaylistExchangeFile::message(result.error());
            }
            emit changed();
        });
}

std::optional<QUuid> PlaylistExchangeModel::makePlaylist() {
    if (!m_exchange)
        return std::nullopt;
    const QUuid id = m_services.manager.adoptSharedPlaylist(m_exchange->name, socialTracks(*m_exchange), std::nullopt);
    if (id.isNull())
        return std::nullopt;
    m_importedID = id;
    emit changed();
    return id;
}

void PlaylistExchangeModel::importPlaylist() {
    if (m_importedID)
        return;
    if (const auto id = makePlaylist(); id && m_services.showPlaylist)
        m_services.showPlaylist(*id);
}

void PlaylistExchangeModel::importMissingWithAddIns() {
    if (!m_exchange)
        return;
    if (!m_importedID)
        makePlaylist();
    QStringList links;
    for (const QString& link : addInSources())
        links << link;
    m_fetching = m_services.manager.addLinks(links.join(u'\n')) > 0;
    emit changed();
}

void PlaylistExchangeModel::dismiss() {
    if (m_services.dismiss)
        m_services.dismiss();
}

std::vector<QString> PlaylistExchangeModel::missingSources() const {
    if (!m_exchange)
        return {};
    const QHash<QString, Job> matches =
        LibraryManager::matchLocalJobs(m_services.manager.jobs(), socialTracks(*m_exchange));
    std::vector<QString> sources;
    for (const PlaylistExchange::Track& t : m_exchange->tracks) {
        if (t.sourceURL && !matches.contains(t.id))
            sources.push_back(*t.sourceURL);
    }
    std::ranges::sort(sources);
    const auto [first, last] = std::ranges::unique(sources);
    sources.erase(first, last);
    return sources;
}

std::vector<QString> PlaylistExchangeModel::addInSources() const {
    std::vector<QString> sources;
    for (QString& link : missingSources()) {
        if (m_services.addIns.provider(link))
            sources.push_back(std::move(link));
    }
    return sources;
}

QString PlaylistExchangeModel::fileButtonTitle() const {
    return m_exchange ? localizedText(QStringLiteral("Andere Datei …")) : localizedText(QStringLiteral("Datei auswählen …"));
}

QString PlaylistExchangeModel::name() const {
    return m_exchange ? m_exchange->name : QString();
}

QString PlaylistExchangeModel::summary() const {
    if (!m_exchange)
        return {};
    return localizedText(QStringLiteral("{0} Titel · {1} fehlende Quellen mit passendem Add-in"),
                         {QString::number(m_exchange->tracks.size()), QString::number(addInSources().size())});
}

QVariantList PlaylistExchangeModel::rows() const {
    QVariantList rows;
    if (!m_exchange)
        return rows;
    for (const PlaylistExchange::Track& t : m_exchange->tracks) {
        QVariantMap row{{QStringLiteral("id"), t.id}, {QStringLiteral("line"), t.artist + QStringLiteral(" · ") + t.title}};
        if (t.sourceURL) {
            const auto addIn = m_services.addIns.provider(*t.sourceURL);
            row.insert(QStringLiteral("link"), *t.sourceURL);
            row.insert(QStringLiteral("addIn"), addIn ? addIn->manifest.name
                                                      : localizedText(QStringLiteral("Kein passendes Add-in installiert")));
        }
        rows.append(row);
    }
    return rows;
}

QString PlaylistExchangeModel::importTitle() const {
    return m_importedID ? localizedText(QStringLiteral("Importiert")) : localizedText(QStringLiteral("Playlist importieren"));
}

bool PlaylistExchangeModel::showsMissingAddInWarning() const {
    return addInSources().size() < missingSources().size();
}

QStringList PlaylistExchangeModel::nameFilters() {
    return {localizedText(QStringLiteral("Marovelle-Playlist ({0})"), {QStringLiteral("*.marovelleplaylist")}),
            QStringLiteral("JSON (*.json)")};
}

QVariantMap PlaylistExchangeModel::texts() {
    // clang-format off
    return {
        {QStringLiteral("title"), localizedText(QStringLiteral("Playlist importieren"))},
        {QStringLiteral("intro"), localizedText(QStringLiteral("Eine Titelliste mit optionalen Quellenangaben. Die Datei bleibt lokal und enthält keine Audiodateien."))},
        {QStringLiteral("done"), localizedText(QStringLiteral("Fertig"))},
        {QStringLiteral("addInNotice"), localizedText(QStringLiteral("Prüfe die Quellen oben. Ein Import übergibt jede unterstützte Adresse an das jeweilige Add-in. Importiere nur Inhalte, für deren Beschaffung und Verwendung du berechtigt bist."))},
        {QStringLiteral("addInButton"), localizedText(QStringLiteral("Fehlende Titel mit Add-ins importieren"))},
        {QStringLiteral("queued"), localizedText(QStringLiteral("Importe eingereiht. Erfolgreiche Titel ergänzen deine Merkliste automatisch."))},
        {QStringLiteral("missingAddIn"), localizedText(QStringLiteral("Für einige Quellen fehlt ein aktiviertes Add-in. Die Titel bleiben in deiner Merkliste."))},
    };
    // clang-format on
}

}  // namespace marovelle
