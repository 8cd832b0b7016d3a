#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/model/AudioIdentity.h"
#include "library/model/UserPlaylist.h"

namespace marovelle {

class BackgroundWork;
class LibraryManager;

// Finds the music files of a received playlist in folders the user picks: every MP3
// whose audio is exactly that of a reference track, whatever it is called, is linked to
// it through the library store. One search at a time; main thread only, the file work
// runs as background work.
class PlaylistFileResolver : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(int checked READ checked NOTIFY checkedChanged)
    Q_PROPERTY(int found READ found NOTIFY foundChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY messageChanged)

public:
    using Cancelled = std::function<bool()>;
    // What the search needs of the import pipeline and the analysis. Both run off the
    // main thread. An empty `computeIdentity` uses the library's own fingerprint.
    struct Services {
        // The audio files of a file or folder, sorted by path, at most `limit`.
        std::function<std::vector<QString>(const QString& location, int limit, const Cancelled&)> collectAudioFiles;
        std::function<std::optional<AudioIdentity>(const QString& path, const Cancelled&)> computeIdentity;
    };

    static constexpr int fileLimit = 20'000;

    PlaylistFileResolver(BackgroundWork& work, Services services, QObject* parent = nullptr);
    ~PlaylistFileResolver() override;

    bool running() const { return m_running; }
    int checked() const { return m_checked; }
    int found() const { return m_found; }
    const std::optional<QString>& message() const { return m_message; }
    QString messageText() const { return m_message.value_or(QString()); }

    // Nothing while a search runs or a set is live.
    void start(const std::vector<QString>& locations, const UserPlaylist& playlist, LibraryManager& library);
    void cancel();

signals:
    void runningChanged();
    void checkedChanged();
    void foundChanged();
    void messageChanged();

private:
    struct Search {
        std::vector<QString> locations;
        QUuid playlistID;
        QPointer<LibraryManager> library;
        QString account;
        QUuid generation;
        std::atomic<bool> cancelled{false};
        std::vector<QString> files;
        bool overLimit = false;
        bool unreadable = false;
    };

    void examine(const std::shared_ptr<Search>& search, size_t index);
    void identified(const std::shared_ptr<Search>& search, size_t index, const std::optional<AudioIdentity>& identity);
    void close(const std::shared_ptr<Search>& search);
    void endSilently(const std::shared_ptr<Search>& search);
    void setRunning(bool running);
    void setMessage(const std::optional<QString>& message);

    BackgroundWork& m_work;
    Services m_services;
    bool m_running = false;
    int m_checked = 0;
    int m_found = 0;
    std::optional<QString> m_message;
    QUuid m_generation = QUuid::createUuid();
    std::shared_ptr<Search> m_search;
};

}  // namespace marovelle
