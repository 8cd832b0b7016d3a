#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/model/Waveform.h"
#include "ui/kit/JoinedLoads.h"

namespace marovelle {

class BackgroundWork;

// The list waveforms of the track table: a track's stored analysis reduced to 512 points,
// loaded once per track and audio file off the main thread and handed to every caller that
// asked while it loaded. Keeps 400 answers, "no waveform" among them, and forgets a track's
// answers as soon as its analysis is stored anew. Main thread.
class TrackListWaveforms : public QObject {
    Q_OBJECT
public:
    static constexpr int capacity = 400;
    static constexpr int points = 512;

    using Shared = std::shared_ptr<const Waveform>;  // null: the track has no usable analysis
    // Reads a track's analysis waveform; runs off the main thread.
    using Loader = std::function<std::optional<Waveform>(const QUuid& track, const QString& audioFile)>;

    // Without a loader the analysis cache of the data folder is read. Follows the analysis
    // cache's announcements of stored analyses.
    explicit TrackListWaveforms(BackgroundWork& work, Loader loader = {}, QObject* parent = nullptr);

    // `done` runs exactly once on the main thread: inside the call when the answer is cached,
    // else after the load, in the order the callers asked.
    void request(const QUuid& track, const QString& audioFile, std::function<void(Shared)> done);
    // A stored analysis: drops every answer of the track and announces it.
    void analysisStored(const QUuid& track);

    int loadsStarted() const { return m_loads; }

signals:
    // Callers that show the track ask again.
    void changed(const QUuid& track);

private:
    struct Key {
        QUuid id;
        QString file;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.id, key.file); }

    void finish(const Key& key, int revision, Shared result);

    BackgroundWork& m_work;
    Loader m_loader;
    QHash<Key, Shared> m_cache;
    std::deque<Key> m_order;
    JoinedLoads<Key, Shared> m_waiting;
    QHash<QUuid, int> m_revisions;
    int m_loads = 0;
};

}  // namespace marovelle
