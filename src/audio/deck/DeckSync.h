#pragma once

#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

#include "audio/deck/DeckSettings.h"

namespace marovelle {

class DJDeck;

// SYNC: matching the tempo to the other deck, aligning the beats once, holding them together
// with small bends, and following the other deck on every tick.
class DeckSync {
public:
    static constexpr double matchedWindow = 3;  // seconds of phase lock after a one-off sync

    explicit DeckSync(DJDeck& deck) : m_deck(deck) {}

    // The interface text of the first reason SYNC cannot engage, or nothing.
    std::optional<QString> syncProblem(DJDeck& other, bool needsGrid) const;
    bool syncPreflight(DJDeck& other, bool needsGrid);
    bool matchTempo(DJDeck& other);
    void alignPhase(DJDeck& other);
    std::optional<double> phaseOffset(DJDeck& other) const;
    std::optional<double> barPhaseOffset(DJDeck& other) const;
    double barPhase() const;
    void correctPhase(double shift);
    bool syncOnce(DJDeck& other);
    void engageSync(bool on, DJDeck& other, std::optional<DeckSettings::SyncMode> mode);
    void lockSync(bool on, DJDeck& other);
    // `seconds` infinite: for as long as sync stays on.
    void startPhaseLock(DJDeck& target, double seconds, bool needsCorrection);
    void stopPhaseLock();
    void clearSync();
    void clearSyncIfActive();
    bool followsTempo() const;
    void followSync();
    void resumeLockAfterHandBend();
    void recoverFromStall(double gap);
    std::optional<double> syncedPhaseOffset(DJDeck& other) const;
    void showSyncNote(const QString& text);

    // The pitch that plays the other deck's tempo, its half or its double, nearest to 0.
    static std::optional<double> candidatePitch(double ownBPM, double otherPlayingBPM);

    DJDeck* lockTarget() const { return m_lockTarget.data(); }
    std::optional<double> lockUntil() const { return m_lockUntil; }
    // Drops a timed phase window but keeps following the tempo.
    void endPhaseWindow();

    bool syncArmedForPlay = false;
    std::optional<double> handBendUntil;

private:
    void releaseBend();
    void controlPhase(double now);

    DJDeck& m_deck;
    QPointer<DJDeck> m_lockTarget;
    std::optional<QUuid> m_lockTargetSession;
    std::optional<double> m_lockUntil;
    std::optional<double> m_lockStarted;
    bool m_lockCorrected = false;
    std::optional<double> m_lastRealign;
    std::optional<double> m_saturatedSince;
    double m_smoothedPhaseError = 0;
    int m_noteGeneration = 0;
};

}  // namespace marovelle
