#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include "platform/work/ClockTimer.h"

namespace marovelle {

// The progress store: play statistics behind experience, levels and daily missions,
// kept in "stats.json". The application owns the one instance; main
// thread only.
class Stats : public QObject {
    Q_OBJECT

public:
    // The persisted running counters.
    struct Data {
        int downloads = 0;
        int tracksSorted = 0;
        int tracksPlayed = 0;
        int crossfades = 0;
        int djTransitions = 0;
        int djHotCues = 0;
        int djLoops = 0;
        int djSyncs = 0;
        int queuedNext = 0;
        int exports = 0;  // playlist exports
        int xp = 0;
        double listeningSeconds = 0;  // in the library player
        QString missionDay;  // "yyyy-MM-dd" of the baseline below
        QMap<QString, int> missionBase;

        QJsonObject toJson() const;
        bool operator==(const Data&) const = default;
    };

    // Changes are saved this long after the last one.
    static constexpr int saveDelayMs = 2000;

    // `path` empty: "stats.json" in the data folder.
    explicit Stats(Clock& clock, QString path = {}, QObject* parent = nullptr);
    ~Stats() override;

    const Data& data() const { return m_data; }
    const QString& path() const { return m_path; }

    // Cancels the pending delayed save and writes "stats.json" at once; a write error is dropped.
    void saveNow();

    // Listening seconds of the library player; collected and added at most every 20 s.
    void addListening(double seconds);
    // One played track, crossfade or track queued next, worth `points` experience.
    void recordTrackPlayed(int points);
    void recordCrossfade(int points);
    void recordQueuedNext(int points);
    // A successful playlist export, of one playlist or of several.
    void recordExport(int points);
    // The DJ decks' credits: a new hot cue, a new loop, a sync.
    void recordDJHotCue(int points);
    void recordDJLoop(int points);
    void recordDJSync(int points);
    double pendingListening() const { return m_pendingListening; }

    static constexpr int listeningFlushMs = 20000;

private:
    QString m_path;
    Data m_data;
    // The document as read, so that keys of later versions survive a save.
    QJsonObject m_document;
    // An unreadable "stats.json" is never overwritten.
    bool m_writable = true;
    ClockTimer m_saveWork;
    double m_pendingListening = 0;
    ClockTimer m_listeningFlush;

    void credit(int& counter, int points);
    void flushListening();
};

}  // namespace marovelle
