#pragma once

#include "audio/core/Side.h"
#include "audio/deck/PlayerTrack.h"
#include "audio/engine/AutoDJClock.h"
#include "audio/engine/TransitionStyle.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace marovelle {

class DJDeck;
class DJEngine;
class DJSettings;

// Plays a list hands-free on the engine's two decks: while the active deck plays, the next
// track loads on the idle deck and is mixed in with a transition on the beat, then the decks
// swap roles. Stepped by the engine's frame step; main thread only.
class AutoDJ : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY changed)

public:
    enum class State { idle, playing, transitioning };
    struct Status {
        State state = State::idle;
        TransitionStyle style = TransitionStyle::smart;  // of a running transition
        bool operator==(const Status& o) const {
            return state == o.state && (state != State::transitioning || style == o.style);
        }
    };

    // The planned or running transition.
    struct Plan {
        PlayerTrack track;
        bool ready = false;
        double startPosition = std::numeric_limits<double>::infinity();
        TransitionStyle style = TransitionStyle::smart;
        bool began = false;
        double incomingStart = 0;
        double realSeconds = 16;
        bool bassSwapped = false;
        bool effectFired = false;
        double crossfaderFrom = -1;
        bool forced = false;
        bool tempoMet = false;
    };

    static constexpr int kHistoryLimit = 30;

    AutoDJ(DJEngine& engine, DJSettings& settings, QObject* parent = nullptr);

    bool isActive() const { return isActive_; }
    const Status& status() const { return status_; }
    AutoDJClock* clock() const { return clock_; }
    const std::vector<PlayerTrack>& upNext() const { return upNext_; }
    const std::vector<PlayerTrack>& history() const { return history_; }
    const std::optional<Plan>& plan() const { return plan_; }
    Side activeSide() const { return activeSide_; }
    const std::optional<TransitionStyle>& plannedStyle() const { return plannedStyle_; }
    const std::optional<double>& plannedBeats() const { return plannedBeats_; }
    bool plannedByMarks() const { return plannedByMarks_; }
    const QString& sourceName() const { return sourceName_; }

    TransitionStyle style() const { return style_; }
    void setStyle(TransitionStyle style);
    double bars() const { return bars_; }
    void setBars(double bars);
    bool tempoMeet() const { return tempoMeet_; }
    void setTempoMeet(bool on);
    bool harmonicOrder() const { return harmonicOrder_; }
    // On: a plan that has not begun is dropped so the next tick chooses harmonically.
    void setHarmonicOrder(bool on);
    const std::optional<QUuid>& requestedNextID() const { return requestedNextID_; }
    bool repeatAll = true;
    bool tempoGlide = true;

    std::function<void(const PlayerTrack&)> onTrackChange;
    // Credits the statistics with a finished crossfade; set by the application.
    std::function<void()> creditCrossfade;

    DJDeck& activeDeck() const;
    DJDeck& idleDeck() const;
    std::optional<PlayerTrack> current() const;
    bool isPlaying() const;

    void play(const std::vector<PlayerTrack>& tracks, int startIndex, const QString& sourceName, double position = 0);
    void stop();
    // Takes over whatever the decks are doing: the louder playing deck stays on air.
    void start(const std::vector<PlayerTrack>& tracks, const QString& sourceName, bool leavePaused);
    void enqueue(const PlayerTrack& track);
    void queueNext(const PlayerTrack& track);
    void remove(const QUuid& id);
    // Moves a queued track in front of `before`, or to the end when that is not queued.
    void move(const QUuid& id, const QUuid& before);
    void shuffleQueue();
    // The whole queue as a chain, each track the best follower of the one before.
    void sortHarmonically();
    bool mixNow(const std::optional<QUuid>& id = std::nullopt);
    void togglePlay();

    // Per display frame, from the engine's step.
    void tick();

    // The crossfader curve of every eased style: 0 … 1 over 0 … 1, slow at both ends.
    static double ease(double x);
    // How well a candidate follows a reference, 0 … 1: key part up to 0.55, tempo part up to 0.45.
    static double matchScore(std::optional<double> referenceTempo, std::optional<int> referenceKey,
                             std::optional<double> candidateTempo, std::optional<int> candidateKey);

signals:
    void changed();

private:
    // A new queue from a list: history, plan and pin cleared, the Auto-DJ active.
    void beginAfresh(const QString& sourceName);
    void refill();
    void harmonicPick();
    bool transitionRunning() const { return plan_ && plan_->began; }
    void dropWaitingPlanUnlessFor(const std::optional<QUuid>& id);
    void advanceNow();
    void prepareNext();
    void incomingLoaded(const QUuid& id);
    TransitionStyle resolveStyle();
    void meetTempo(Plan& plan);
    void beginTransition(Plan& plan);
    bool stepTransition(Plan& plan);
    void finishTransition();
    void setCrossfaderIfChanged(double value);
    void setStatus(Status status);
    double target() const { return activeSide_ == Side::a ? 1.0 : -1.0; }
    static double rate(const DJDeck& deck);
    static double beatLength(const DJDeck& deck, double fallback = 0.5);

    DJEngine& engine_;
    DJSettings& settings_;
    AutoDJClock* clock_;
    bool isActive_ = false;
    TransitionStyle style_ = TransitionStyle::smart;
    double bars_ = 8;
    bool tempoMeet_ = true;
    bool harmonicOrder_ = true;
    std::vector<PlayerTrack> upNext_;
    std::vector<PlayerTrack> history_;
    Status status_;
    std::optional<TransitionStyle> plannedStyle_;
    bool plannedByMarks_ = false;
    std::optional<double> plannedBeats_;
    QString sourceName_;
    Side activeSide_ = Side::a;
    std::optional<QUuid> requestedNextID_;
    std::optional<Plan> plan_;
    std::int64_t smartRotation_ = 0;
    bool forceNow_ = false;
};

} // namespace marovelle
