#pragma once

#include <QObject>

namespace marovelle {

// A deck's published playhead, refreshed on the engine's display ticks.
class DeckMotion : public QObject {
    Q_OBJECT
    Q_PROPERTY(double position READ position NOTIFY positionChanged)

public:
    explicit DeckMotion(QObject* parent = nullptr) : QObject(parent) {}

    double position() const { return position_; }  // track seconds
    void setPosition(double position) {
        if (position == position_)
            return;
        position_ = position;
        emit positionChanged();
    }

signals:
    void positionChanged();

private:
    double position_ = 0;
};

} // namespace marovelle
