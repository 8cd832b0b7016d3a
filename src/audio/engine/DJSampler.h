#pragma once

#include "audio/core/SamplerVoices.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace marovelle {

class Clock;

// DJ mode's one-shot pads: eight sounds made in memory when the engine is built, played on a
// pool of four voices so up to four overlap; each trigger takes the next voice in turn and cuts
// what still sounds there. Main thread; the voices render inside the engine's graph.
class DJSampler : public QObject {
    Q_OBJECT
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(QString lastPlayed READ lastPlayedText NOTIFY lastPlayedChanged)

public:
    static constexpr double kRate = 44100;
    static constexpr int kDelayFrames = 240;  // the right channel's echo of the left
    static constexpr int kLastPlayedMs = 250;

    struct Colour {
        std::array<double, 3> dark{}, light{};  // red, green, blue; the same twice when fixed
        QString system;                         // a system colour by name ("red", "orange"), else empty
        bool operator==(const Colour&) const = default;
    };
    struct Sound {
        QString id, name, icon;
        Colour color;
        std::vector<float> left, right;
    };

    DJSampler(Clock& clock, QObject* parent = nullptr);
    ~DJSampler() override;

    // The pads in order, synthesised at 44.1 kHz; two calls give identical buffers.
    static std::vector<Sound> makeSounds();
    static double hornSample(double t);

    // Builds the sounds; the engine calls it once.
    void attach();
    const std::vector<Sound>& sounds() const { return sounds_; }
    SamplerVoices& voices() { return voices_; }

    void play(const Sound& sound);
    void playPad(int index);

    double volume() const { return volume_; }
    void setVolume(double value);
    double masterGain() const { return masterGain_; }
    // The engine writes the master level here whenever it applies the mixer gains.
    void setMasterGain(double value);

    const std::optional<QString>& lastPlayed() const { return lastPlayed_; }
    QString lastPlayedText() const { return lastPlayed_.value_or(QString()); }
    const std::map<int, QUuid>& playingVoices() const { return playingVoices_; }
    int nextPlayer() const { return nextPlayer_; }

    // Hooks the engine installs: whether it renders now, whether local playback is allowed
    // (a streaming preview may hold the audio), and the back-to-back hook for a trigger (its
    // sound id; true: taken over) and for a level change.
    std::function<bool()> engineRunning;
    std::function<bool()> localPlaybackAllowed;
    std::function<bool(const QString& soundID)> offerTrigger;
    std::function<void(double volume)> offerVolume;

    // Per display frame: forgets the voices that ran out.
    void step();

signals:
    void volumeChanged();
    void lastPlayedChanged();
    void soundsChanged();

private:
    void applyVolume();

    Clock& clock_;
    double volume_ = 0.75;
    double masterGain_ = 0.9;
    std::optional<QString> lastPlayed_;
    std::vector<Sound> sounds_;
    SamplerVoices voices_;
    int nextPlayer_ = 0;
    std::map<int, QUuid> playingVoices_;
    std::array<std::uint64_t, SamplerVoices::kVoices> tokens_{};
    std::uint64_t nextToken_ = 0;
    std::vector<quint64> clears_;  // pending clock tasks
};

} // namespace marovelle
