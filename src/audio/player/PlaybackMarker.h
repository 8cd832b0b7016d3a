#pragma once

#include <QObject>
#include <QUuid>

namespace marovelle {

// Which track the library player holds and whether it plays: all a track row needs to mark
// the playing one, so rows follow this instead of the whole player. Owned by the player.
class PlaybackMarker : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid currentID READ currentID NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)

public:
    explicit PlaybackMarker(QObject* parent = nullptr) : QObject(parent) {}

    QUuid currentID() const { return m_currentID; }
    bool isPlaying() const { return m_isPlaying; }

    void set(const QUuid& currentID, bool isPlaying) {
        if (currentID == m_currentID && isPlaying == m_isPlaying)
            return;
        m_currentID = currentID;
        m_isPlaying = isPlaying;
        emit changed();
    }

signals:
    void changed();

private:
    QUuid m_currentID;
    bool m_isPlaying = false;
};

}  // namespace marovelle
