#pragma once

#include <QObject>
#include <QSet>
#include <QUuid>

namespace marovelle {

// The DJ session of the engine: the tracks played in it so far. Main thread.
class DJSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QSet<QUuid>& played() const { return m_played; }
    void markPlayed(const QUuid& track);
    // A new session starts with nothing played.
    void clear();

signals:
    void playedChanged();

private:
    QSet<QUuid> m_played;
};

}  // namespace marovelle
