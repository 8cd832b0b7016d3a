#pragma once

#include <QObject>
#include <QUuid>

#include <optional>

#include "audio/core/Side.h"

namespace marovelle {

class Clock;

// The one hint the console shows while a controller side sits on deck layer 3 or 4, which has
// no deck here. It goes when the side comes back, after `seconds`, or on disconnect. Main thread.
class DeckLayerNotice : public QObject {
    Q_OBJECT
public:
    struct Hint {
        Side side;
        int layer;
        QUuid id;
        bool operator==(const Hint&) const = default;
    };

    DeckLayerNotice(Clock& clock, double seconds, QObject* parent = nullptr);
    ~DeckLayerNotice() override;

    const std::optional<Hint>& hint() const { return m_hint; }
    double seconds() const { return m_seconds; }

    void show(Side side, int layer);
    void clear();

signals:
    void hintChanged();

private:
    Clock& m_clock;
    double m_seconds;
    std::optional<Hint> m_hint;
    quint64 m_expiry = 0;
};

}  // namespace marovelle
