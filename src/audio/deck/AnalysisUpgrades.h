#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <utility>
#include <vector>

namespace marovelle {

class BackgroundWork;

// The analysis files in an outdated format that decks found while background preparation was
// not allowed, kept for both decks until the DJ leaves DJ mode; then they are rewritten one by
// one, as far as the performance governor lets them. Main thread only.
class AnalysisUpgrades : public QObject {
    Q_OBJECT

public:
    static constexpr int capacity = 200;
    enum class Stance { free, guarded, protective, critical };

    explicit AnalysisUpgrades(BackgroundWork& work, QObject* parent = nullptr);

    // Adds the track unless it is there already or the table is full.
    void remember(const QUuid& track, const QString& file);
    // Takes the whole table and rewrites its entries in the background.
    void drain();
    const std::vector<std::pair<QUuid, QString>>& pending() const { return m_pending; }

    // The governor's stance and whether a performance is live; absent: free, not live.
    std::function<Stance()> stance;
    std::function<bool()> live;

    // Rewrites one file's cache entry in the current format when it is outdated.
    static void upgrade(const QUuid& track, const QString& file);

signals:
    // A drain ended (tests wait for it).
    void drained();

private:
    void next(std::vector<std::pair<QUuid, QString>> rest);

    BackgroundWork& m_work;
    std::vector<std::pair<QUuid, QString>> m_pending;
};

}  // namespace marovelle
