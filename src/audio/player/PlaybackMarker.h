#pragma once

#include <QObject>
#include <QUuid>

#include <optional>

namespace marovelle {

// Which track the library player has loaded and whether it plays: all that rows, menus and
// badges need, so that they follow this instead of the whole player. The player keeps it in
// step; each value announces only its real changes, the id before the playing flag.
class PlaybackMarker : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid currentID READ currentIDOrNull NOTIFY currentIDChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)

public:
    explicit PlaybackMarker(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QUuid>& currentID() const { return m_currentID; }
    QUuid currentIDOrNull() const { return m_currentID.value_or(QUuid()); }
    bool playing() const { return m_playing; }
    void setCurrentID(const std::optional<QUuid>& id);
    void setPlaying(bool playing);

    Q_INVOKABLE bool isCurrent(const QUuid& id) const { return m_currentID == id; }
    Q_INVOKABLE bool isPlaying(const QUuid& id) const { return m_playing && m_currentID == id; }

signals:
    void currentIDChanged();
    void playingChanged();

private:
    std::optional<QUuid> m_currentID;
    bool m_playing = false;
};

}  // namespace marovelle
