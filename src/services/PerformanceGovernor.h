#pragma once

#include <QObject>

namespace marovelle {

// How much background work the program may do beside a performance. The application owns the
// one governor; its stance follows the performance monitor, and `live` is set while a DJ or
// party performance runs. Read on the main thread.
class PerformanceGovernor : public QObject {
    Q_OBJECT

public:
    // In rising order of restraint.
    enum class Stance { free, guarded, protective, critical };

    using QObject::QObject;

    Stance stance() const { return m_stance; }
    void setStance(Stance stance);
    bool live() const { return m_live; }
    void setLive(bool live);

    // Free and guarded: yes; protective: only while nothing is live; critical: never.
    bool allowsPreparation() const;

signals:
    void stanceChanged();
    void liveChanged();

private:
    Stance m_stance = Stance::free;
    bool m_live = false;
};

}  // namespace marovelle
