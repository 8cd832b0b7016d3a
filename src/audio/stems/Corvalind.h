#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

#include "audio/player/Player.h"
#include "audio/stems/StemService.h"
#include "platform/work/Clock.h"

namespace marovelle {

class BackgroundWork;
class TrackAudio;

// Batch preparation: a whole list of tracks made ready for DJ use one after another in the
// background (analysis in the cache and, when asked, the four stems), waiting while the
// machine must keep quiet or, if wanted, while it runs on battery. Main thread.
class Corvalind : public QObject {
    Q_OBJECT
public:
    struct Step {
        struct State {
            enum Kind { waiting, analyzing, separating, done, skipped, failed };
            Kind kind = waiting;
            QString text;  // why, for skipped and failed
            QString label() const;
            bool operator==(const State&) const = default;
        };
        QUuid id;
        QString title;
        QString url;  // the audio file's path
        double seconds = 0;
        State state;
        double progress = 0;
        bool operator==(const Step&) const = default;
    };

    struct Services {
        BackgroundWork& work;
        Clock& clock;
        QSettings& defaults;
        StemService& stems;
        QString dataFolder;
        // The library track's length, 0 when unknown.
        std::function<double(const QUuid&)> libraryDuration = [](const QUuid&) { return 0.0; };
        std::function<StemService::Stance()> stance = [] { return StemService::Stance::free; };
        std::function<QString()> stanceReason = [] { return QString(); };
        // True on battery; none without power-source information (counts as mains).
        std::function<std::optional<bool>()> onBattery = [] { return std::optional<bool>(); };
    };

    explicit Corvalind(Services services, QObject* parent = nullptr);

    const std::vector<Step>& steps() const { return m_steps; }
    bool running() const { return m_running; }
    bool holding() const { return m_holding; }
    const QString& holdReason() const { return m_holdReason; }
    const QString& sourceName() const { return m_sourceName; }
    const std::optional<QString>& lastSummary() const { return m_lastSummary; }
    bool preparesStems() const { return m_preparesStems; }
    void setPreparesStems(bool on);
    StemAudio::Quality quality() const { return m_quality; }
    void setQuality(StemAudio::Quality quality);
    bool mainsOnly() const { return m_mainsOnly; }
    void setMainsOnly(bool on);

    void start(const std::vector<Player::Track>& tracks, const QString& name);
    void cancel();
    void refreshHold();
    std::optional<QString> currentHoldReason() const;
    int finishedCount() const;
    std::optional<double> remainingSeconds() const;

signals:
    void changed();

private:
    void runStep(quint64 generation);
    void holdOrProcess(quint64 generation);
    void process(quint64 generation, Step step);
    void prepareStems(quint64 generation, const Step& step, std::shared_ptr<TrackAudio> audio);
    void finish(quint64 generation);
    void update(const QUuid& id, Step::State state, std::optional<double> progress = std::nullopt);
    QString summary() const;
    bool current(quint64 generation) const { return generation == m_generation && !m_cancelled; }

    Services m_services;
    std::vector<Step> m_steps;
    bool m_running = false;
    bool m_holding = false;
    QString m_holdReason;
    QString m_sourceName;
    std::optional<QString> m_lastSummary;
    bool m_preparesStems = false;
    StemAudio::Quality m_quality = StemAudio::Quality::balanced;
    bool m_mainsOnly = true;
    size_t m_index = 0;
    bool m_cancelled = false;
    // A run belongs to one batch: a later start makes the old run's callbacks stale.
    quint64 m_generation = 0;
    Clock::Handle m_watcher = 0;
};

}  // namespace marovelle
