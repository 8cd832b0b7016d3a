#pragma once

#include <QObject>

#include <optional>

namespace marovelle {

// A deck's shown playhead and meter level, with the rate and the moment of the position so
// views can carry the playhead on between updates.
class DeckMotion : public QObject {
    Q_OBJECT
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(float level READ level NOTIFY levelChanged)

public:
    explicit DeckMotion(QObject* parent = nullptr) : QObject(parent) {}

    double position() const { return m_position; }  // track seconds
    float level() const { return m_level; }          // 0…1
    double rate() const { return m_rate; }           // track seconds per second
    double frameTime() const { return m_frameTime; }  // host seconds of `position`

    // An absent rate keeps the stored one. Nothing happens when position and rate stay.
    void update(double position, std::optional<double> rate, double time) {
        const double nextRate = rate.value_or(m_rate);
        if (position == m_position && nextRate == m_rate)
            return;
        m_rate = nextRate;
        m_frameTime = time;
        m_position = position;
        emit positionChanged();
    }
    void setLevel(float level) {
        m_level = level;
        emit levelChanged();
    }

signals:
    void positionChanged();
    void levelChanged();

private:
    double m_position = 0;
    float m_level = 0;
    double m_rate = 0;
    double m_frameTime = 0;
};

}  // namespace marovelle
