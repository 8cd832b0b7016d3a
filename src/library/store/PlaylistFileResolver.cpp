#include "library/store/PlaylistFileResolver.h"

#include <QFileInfo>
#include <QSet>

#include "text/TextLookup.h"
#include "library/analysis/AudioIdentityComputation.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

PlaylistFileResolver::PlaylistFileResolver(BackgroundWork& work, Services services, QObject* parent)
    : QObject(parent), m_work(work), m_services(std::move(services)) {
    if (!m_services.computeIdentity) {
        m_services.computeIdentity = [](const QString& path, const Cancelled& cancelled) -> std::optional<AudioIdentity> {
            auto identity = computeAudioIdentity(path, cancelled);
            return identity ? std::optional(*identity) : std::nullopt;
        };
    }
}

PlaylistFileResolver::~PlaylistFileResolver() {
    if (m_search)
        m_search->cancelled = true;
}

void PlaylistFileResolver::setRunning(bool running) {
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

void PlaylistFileResolver::setMessage(const std::optional<QString>& message) {
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void PlaylistFileResolver::start(const std::vector<QString>& locations, const UserPlaylist& playlist,
                                 LibraryManager& library) {
    if (m_running || library.liveMode())
        return;
    setRunning(true);
    m_checked = 0;
    m_found = 0;
    emit checkedChanged();
    emit foundChanged();
    setMessage(std::nullopt);
    m_generation = QUuid::createUuid();

    auto search = std::make_shared<Search>();
    search->locations = locations;
    search->playlistID = playlist.id;
    search->library = &library;
    search->account = library.activeAccountKey();
    search->generation = m_generation;
    m_search = search;

    const auto collect = m_services.collectAudioFiles;
    m_work.run(
        BackgroundWork::Priority::normal,
        [search, collect]() {
            const Cancelled cancelled = [search] { return search->cancelled.load(); };
            std::vector<QString> files;
            QSet<QString> seen;
            for (const QString& location : search->locations) {
                if (cancelled() || files.size() > size_t(fileLimit) || !collect)
                    break;
                for (const QString& file : collect(location, fileLimit + 1, cancelled)) {
                    if (QFileInfo(file).suffix().toLower() != u"mp3")
                        continue;
                    // The same file reached twice, also through a link, is examined once.
                    const QString resolved = QFileInfo(file).canonicalFilePath();
                    const QString key = resolved.isEmpty() ? file : resolved;
                    if (seen.contains(key))
                        continue;
                    seen.insert(key);
                    files.push_back(file);
                    if (files.size() > size_t(fileLimit))
                        break;
                }
            }
            return files;
        },
        this, [this, search](std::vector<QString> files) {
            if (search->cancelled)
                return endSilently(search);
            search->overLimit = files.size() > size_t(fileLimit);
            if (search->overLimit)
                files.resize(size_t(fileLimit));
            search->files = std::move(files);
            examine(search, 0);
        });
}

void PlaylistFileResolver::cancel() {
    m_generation = QUuid::createUuid();
    if (m_search) {
        m_search->cancelled = true;
        m_search.reset();
    }
    setRunning(false);
}

void PlaylistFileResolver::examine(const std::shared_ptr<Search>& search, size_t index) {
    LibraryManager* library = search->library.data();
    if (search->cancelled || !library)
        return endSilently(search);
    if (index >= search->files.size() || library->liveMode() || library->activeAccountKey() != search->account)
        return close(search);
    const auto playlist = library->playlist(search->playlistID);
    if (!playlist || library->resolveReferenceTracks(*playlist).empty())
        return close(search);

    const QString path = search->files[index];
    const auto compute = m_services.computeIdentity;
    m_work.run(
        BackgroundWork::Priority::normal,
        [search, compute, path]() { return compute(path, [search] { return search->cancelled.load(); }); }, this,
        [this, search, index](std::optional<AudioIdentity> identity) { identified(search, index, identity); });
}

void PlaylistFileResolver::identified(const std::shared_ptr<Search>& search, size_t index,
                                      const std::optional<AudioIdentity>& identity) {
    LibraryManager* library = search->library.data();
    if (search->cancelled || !library || library->activeAccountKey() != search->account)
        return endSilently(search);
    ++m_checked;
    emit checkedChanged();
    if (!identity) {
        search->unreadable = true;
        return examine(search, index + 1);
    }
    if (const auto playlist = library->playlist(search->playlistID)) {
        for (const SocialTrack& reference : library->resolveReferenceTracks(*playlist)) {
            if (reference.audio_identity != identity)
                continue;
            // Only the first fitting reference is tried for a file.
            if (library->adoptReferenceFile(search->files[index], identity, reference, search->playlistID)) {
                ++m_found;
                emit foundChanged();
            }
            break;
        }
    }
    // Let other main-thread work run before the next file.
    QMetaObject::invokeMethod(
        this, [this, search, index] { examine(search, index + 1); }, Qt::QueuedConnection);
}

void PlaylistFileResolver::close(const std::shared_ptr<Search>& search) {
    const LibraryManager* library = search->library.data();
    QString text;
    if (library && library->liveMode())
        text = localizedText(QStringLiteral("Suche pausiert. Verbinde die übrige Musik nach deinem Set."));
    else if (search->overLimit)
        text = localizedText(QStringLiteral("20.000 Dateien geprüft. Wähle für weitere Treffer einen kleineren Unterordner."));
    else if (search->unreadable)
        text = localizedText(
            QStringLiteral("Einige Dateien konnten nicht geprüft werden. Wähle bei Bedarf einen anderen Ordner."));
    else if (m_found == 0)
        text = localizedText(QStringLiteral(
            "Hier gibt es keine weiteren exakten Treffer. Probiere einen anderen Ordner oder Datenträger."));
    else
        text = localizedText(QStringLiteral("Passende Dateien verbunden. Deine DJ-Vorbereitung ist dabei."));
    setMessage(text);
    endSilently(search);
}

void PlaylistFileResolver::endSilently(const std::shared_ptr<Search>& search) {
    if (search->generation != m_generation)
        return;
    m_search.reset();
    setRunning(false);
}

}  // namespace marovelle
