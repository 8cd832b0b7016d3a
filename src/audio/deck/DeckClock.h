#pragma once

#include <QObject>

namespace marovelle {

// The whole second of a deck's shown playhead, so time readouts redraw once a second.
class DeckClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(int second READ second NOTIFY secondChanged)

public:
    explicit DeckClock(QObject* parent = nullptr) : QObject(parent) {}

    int second() const { return m_second; }
    void setSecond(int second) {
        m_second = second;
        emit secondChanged();
    }

signals:
    void secondChanged();

private:
    int m_second = 0;
};

}  // namespace marovelle
