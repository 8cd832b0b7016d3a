#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "library/model/AudioAnalysis.h"

namespace marovelle {

// The library player. For now it publishes its state; playback itself comes later.
class Player : public QObject {
    Q_OBJECT

public:
    struct Track {
        QUuid id;
        QString title;
        std::optional<AudioAnalysis> analysis;
        bool operator==(const Track&) const = default;
    };

    enum class RepeatMode { off, all, one };

    // Where a queue came from; `id` only for the two playlist kinds.
    struct QueueSource {
        enum Kind { playlist, smartPlaylist, library, community, selection, sets };
        Kind kind = library;
        QUuid id;
        bool operator==(const QueueSource&) const = default;
    };

    explicit Player(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<Track>& current() const { return m_current; }
    void setCurrent(const std::optional<Track>& track);
    bool isPlaying() const { return m_isPlaying; }
    void setPlaying(bool playing);
    bool shuffle() const { return m_shuffle; }
    RepeatMode repeatMode() const { return m_repeatMode; }
    bool autoMix() const { return m_autoMix; }
    // The play order of the queue, as track ids.
    const std::vector<QUuid>& order() const { return m_order; }
    const std::vector<Track>& queue() const { return m_queue; }
    const QueueSource& queueSource() const { return m_queueSource; }
    const QString& queueName() const { return m_queueName; }

    // Makes `queue` the queue and plays `track`; resumes it when it is already current.
    void play(const Track& track, const std::vector<Track>& queue, const QueueSource& source, const QString& name);
    void pause();
    void resume();
    void stop();
    void next();
    void previous();
    bool canGoNext() const;
    // off -> all -> one -> off; stored under "playerRepeat".
    void cycleRepeat();
    void setShuffle(bool on);
    void setAutoMix(bool on);

signals:
    void currentChanged();
    void isPlayingChanged();
    void shuffleChanged();
    void repeatModeChanged();
    void autoMixChanged();
    void orderChanged();

private:
    std::optional<Track> m_current;
    bool m_isPlaying = false;
    bool m_shuffle = false;
    RepeatMode m_repeatMode = RepeatMode::off;
    bool m_autoMix = false;
    std::vector<QUuid> m_order;
    std::vector<Track> m_queue;
    QueueSource m_queueSource;
    QString m_queueName;

    std::optional<qsizetype> placeInOrder() const;
    void playID(const QUuid& id);
    void rebuildOrder();
};

}  // namespace marovelle
