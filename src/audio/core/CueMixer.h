#pragma once

#include "audio/core/CueBus.h"
#include "audio/core/CuePreviewVoice.h"
#include "audio/core/CueResampler.h"
#include "audio/core/RealtimeValue.h"

#include <memory>
#include <optional>
#include <vector>

namespace marovelle {

// Assembles the headphone signal on the output's render thread: the decks' pre-listen blended
// against their master contribution, the library preview voice, a level ramp and soft clipping.
class CueMixer {
public:
    static constexpr int kMaxFrames = 8192;

    // Deck A's bus first; the buses must outlive the mixer.
    explicit CueMixer(std::vector<CueBus*> buses);

    CueMixer(const CueMixer&) = delete;
    CueMixer& operator=(const CueMixer&) = delete;

    // The render step of one graph build. Holds the mixer by pointer: the engine keeps the mixer
    // beyond every node it made.
    class Node {
    public:
        // Render thread. One buffer per channel of the node's format; a null buffer is skipped.
        // Always status 0.
        int render(int frames, float* const* buffers, int bufferCount);

        const CueResampler* resampler() const { return resampler_.get(); }

    private:
        friend class CueMixer;
        Node(CueMixer& mixer, std::unique_ptr<CueResampler> resampler, double outputRate, bool mono, int channel)
            : mixer_(&mixer), resampler_(std::move(resampler)), outputRate_(outputRate), mono_(mono),
              channel_(channel) {}

        CueMixer* mixer_;
        std::unique_ptr<CueResampler> resampler_;
        double outputRate_;
        bool mono_;
        int channel_;
    };

    // Main thread, at a graph rebuild. `channel` is the first channel of the headphone pair; `mono`
    // is true in split; `sourceRate` is the rate the decks render at (default: the output's).
    // Every new node fades in from silence.
    std::unique_ptr<Node> makeNode(double outputRate, int channel, bool mono,
                                   std::optional<double> sourceRate = std::nullopt);

    // Main thread, at a graph rebuild while no render runs: flushes every bus and, with the master
    // limiter active, delays the headphones by its look-ahead (at most 0.05 s) so pre-listen and
    // master stay aligned.
    void primeBuses(std::optional<double> limiterLatency, double engineRate);
    static std::int64_t primeFrames(std::optional<double> limiterLatency, double engineRate);

    // Soft clip that approaches ±1 without reaching it.
    static float clip(float x);

    RealtimeValue mix{0.5};      // 0 = pre-listen only, 1 = master only
    RealtimeValue volume{0.8};   // used within 0...1.5
    const std::shared_ptr<CuePreviewVoice> preview = std::make_shared<CuePreviewVoice>();
    const std::vector<CueBus*>& buses() const { return buses_; }
    float currentGain() const { return gainCurrent_; }

private:
    const std::vector<CueBus*> buses_;
    float gainCurrent_ = 0;  // render thread
    const std::unique_ptr<float[]> scratchL_, scratchR_;
};

} // namespace marovelle
