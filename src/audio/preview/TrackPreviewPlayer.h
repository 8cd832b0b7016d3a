#pragma once

#include "audio/output/AudioOutputDevice.h"
#include "audio/output/CuePreviewPath.h"
#include "audio/preview/PreviewAudio.h"
#include "library/model/Job.h"

#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace marovelle {

class AudioHardware;
class BackgroundWork;
class DJSettings;

// Pre-listens one library track at a time on an output other than the one the set plays on:
// a device the user chose, or the DJ headphone path. Main thread only.
class TrackPreviewPlayer : public QObject {
    Q_OBJECT

public:
    struct Progress {
        std::optional<QUuid> id;
        double time = 0;
        double duration = 0;
        bool playing = false;
        bool loading = false;
        bool operator==(const Progress&) const = default;
    };

    using OpenResult = std::expected<std::unique_ptr<PreviewAudio>, QString>;
    // Opens the file for the output; calls `done` once, on the main thread.
    using OpenAudio = std::function<void(const QString& path, const QString& outputID,
                                         std::function<void(OpenResult)> done)>;

    static inline const QString kOutputKey = QStringLiteral("trackPreviewOutputUID");
    static inline const QString kVolumeKey = QStringLiteral("trackPreviewVolume");

    // Without a store the program's settings are used; a player on any other store never reaches
    // into the DJ mode (no shared headphones, no headphone path). `djSettings` (the application's)
    // tell the DJ headphones the preview follows; without them it follows none.
    TrackPreviewPlayer(AudioHardware& hardware, BackgroundWork& work, QSettings* defaults = nullptr,
                       const DJSettings* djSettings = nullptr, QObject* parent = nullptr);
    ~TrackPreviewPlayer() override;

    // State.
    std::optional<QUuid> trackID() const { return trackID_; }
    const QString& title() const { return title_; }
    bool isPlaying() const { return isPlaying_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }
    const std::vector<AudioOutputDevice>& outputs() const { return outputs_; }
    bool showsRouting() const { return showsRouting_; }
    void setShowsRouting(bool shows) { showsRouting_ = shows; }
    const QString& outputUID() const { return outputUID_; }
    void setOutputUID(const QString& uid);
    double volume() const { return volume_; }
    void setVolume(double volume);
    std::optional<std::uint32_t> mainID() const { return mainID_; }
    const Progress& position() const { return position_; }
    PreviewAudio* audio() const { return audio_.get(); }

    // Operations.
    void toggle(const Job& track);
    void start(const Job& track, double fraction);
    void pause();
    void resume();
    void stop();
    void refreshDevices();
    void attach(const QString& mainOutputUID);
    void detach();
    void headphonesChanged();
    // Another preview of the program is about to begin.
    void externalPreviewWillBegin() { stop(); }
    // One tick of the progress timer (also run by the timer itself).
    void tick();

    QString effectiveOutputUID() const;
    bool followsHeadphones() const;
    std::optional<AudioOutputDevice> resolvedOutput() const;
    static double seekTime(double fraction, double duration);

    // Collaborators, replaceable by the owner and by tests.
    std::function<std::vector<AudioOutputDevice>()> devices;
    std::function<std::optional<std::uint32_t>()> defaultDevice;
    std::function<std::optional<std::uint32_t>()> actualMainDevice;
    std::function<QString()> sharedHeadphones;
    std::function<std::optional<CuePreviewPath>()> cuePath;
    OpenAudio openAudio;

signals:
    void changed();
    void progressed(const marovelle::TrackPreviewPlayer::Progress& progress);

private:
    void sendProgress();
    void fail(const QString& key);
    void stopTicker();
    void finishOpen(std::uint64_t generation, const QString& uid, OpenResult result);
    void openDefault(const QString& path, const QString& outputID, std::function<void(OpenResult)> done);

    AudioHardware& hardware_;
    BackgroundWork& work_;
    std::unique_ptr<QSettings> ownDefaults_;
    QSettings* defaults_;
    bool standardDefaults_;

    std::optional<QUuid> trackID_;
    QString title_;
    bool isPlaying_ = false;
    bool isLoading_ = false;
    std::optional<QString> error_;
    std::vector<AudioOutputDevice> outputs_;
    bool showsRouting_ = false;
    QString outputUID_;
    double volume_ = 0.65;
    std::optional<std::uint32_t> mainID_;

    Progress position_;
    QString mainOutputUID_;
    std::unique_ptr<PreviewAudio> audio_;
    std::uint64_t generation_ = 0;
    double pendingFraction_ = 0;
    QTimer* ticker_ = nullptr;
    std::vector<std::uint64_t> listeners_;
};

} // namespace marovelle
