#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/output/AudioTransport.h"

class QSettings;

namespace marovelle {

class AudioHardware;
class AudioOutputStream;

// The short sound of the full launch intro: a few soft notes rendered by the program
// itself, played quietly on the system output. Only made when it may and can sound; any
// failure on the way simply means silence.
class IntroSound : public QObject {
    Q_OBJECT

public:
    static constexpr float volume = 0.1840772f;  // about -14.7 dB
    static constexpr double maxDelay = 0.3;

    // The sound on the default output of `hardware`, once `isEnabled()` allowed it; none when
    // that output must stay silent or the sound cannot be prepared.
    static std::unique_ptr<IntroSound> init(AudioHardware& hardware);
    ~IntroSound() override;

    // Off when "introSound" is stored as false, and in automated runs.
    static bool isEnabled();
    static bool isEnabled(QSettings& defaults, bool automatedRun);
    // Inside the test programs, or with "MAROVELLE_SIMULATION" set.
    static bool isAutomatedRun();

    // Built-in speakers, Bluetooth, displays and AirPlay; never an interface on USB or the like.
    static bool playsOn(AudioTransport transport);
    // How the system output counts: the desktop's sound server counts as built in.
    static AudioTransport systemOutputTransport(const QString& uid, AudioTransport transport);
    // The device latency less 30 ms, within 0 … 0.3 s; 0 when unknown or not finite.
    static double delayFor(std::optional<double> latency);
    // The sound itself, interleaved stereo at `sampleRate`.
    static std::vector<float> render(double sampleRate);
    static constexpr double length = 1.9;  // seconds

    // How much later than asked the sound will be heard.
    double delay() const { return m_delay; }

    // Starts playing after `lead` seconds of silence.
    bool start(double lead = 0.08);
    bool isPlaying() const;
    // Fades to silence over `seconds` and stops 50 ms after; nothing when not playing.
    void fadeOut(double seconds);

private:
    struct State {
        std::vector<float> samples;  // interleaved stereo
        std::atomic<std::int64_t> leadFrames{0};
        std::atomic<bool> started{false};
        std::atomic<bool> finished{false};
        std::atomic<float> fadeStep{0};  // gain lost per frame once a fade runs
        // Render thread only.
        std::int64_t position = 0;
        float gain = volume;
    };

    IntroSound(std::unique_ptr<AudioOutputStream> stream, std::shared_ptr<State> state, double delay);
    void stop();

    std::unique_ptr<AudioOutputStream> m_stream;
    std::shared_ptr<State> m_state;
    double m_delay = 0;
    double m_rate = 48000;
};

}  // namespace marovelle
