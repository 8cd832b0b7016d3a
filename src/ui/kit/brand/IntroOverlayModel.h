#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "platform/work/Clock.h"

namespace marovelle {

// The launch intro over the main window: it holds for a while (longer for the full intro,
// shorter with reduced motion), can be skipped, then leaves and is gone. The main window's
// launch moves from the intro to its leaving to the content at those two moments, each once.
class IntroOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool full READ full WRITE setFull NOTIFY fullChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString skipText READ skipText CONSTANT)

public:
    enum Phase { Splash, Revealing, Ready };
    Q_ENUM(Phase)

    explicit IntroOverlayModel(QObject* parent = nullptr);
    ~IntroOverlayModel() override;

    bool full() const { return m_full; }
    void setFull(bool full);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    bool leaving() const { return m_leaving; }
    bool finished() const { return m_finished; }
    Phase phase() const { return m_phase; }
    QString skipText() const;

    // Milliseconds the intro holds before it leaves.
    static int holdMs(bool full, bool reduceMotion);

    // Comes on screen: the hold starts on `clock` (the QML context's services when none).
    Q_INVOKABLE void start();
    void start(Clock& clock);
    // Once each: starts the exit (a skip or the end of the hold), and reports it gone.
    Q_INVOKABLE void leave();
    Q_INVOKABLE void finish();

signals:
    void fullChanged();
    void reduceMotionChanged();
    void leavingChanged();
    void finishedChanged();
    void phaseChanged();

private:
    Clock* m_clock = nullptr;
    Clock::Handle m_hold = 0;
    bool m_full = false;
    bool m_reduceMotion = false;
    bool m_leaving = false;
    bool m_finished = false;
    Phase m_phase = Splash;
};

}  // namespace marovelle
