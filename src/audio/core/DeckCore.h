#pragma once

#include "audio/core/B2BAudioCapture.h"
#include "audio/core/BeatEffects.h"
#include "audio/core/CueBus.h"
#include "audio/core/DeckAmbience.h"
#include "audio/core/DeckCommand.h"
#include "audio/core/DeckFXConfiguration.h"
#include "audio/core/DeckParameters.h"
#include "audio/core/DeckSnapshot.h"
#include "audio/core/IsolatorEQ.h"
#include "audio/core/RealtimeCommandQueue.h"
#include "audio/core/RealtimePeak.h"
#include "audio/core/RealtimeQueue.h"
#include "audio/core/RealtimeValue.h"
#include "audio/core/RenderTiming.h"
#include "audio/core/SequenceLocked.h"
#include "audio/core/SweepFilter.h"
#include "audio/core/WSOLAStretcher.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace marovelle {

// The real-time half of one DJ deck. Constructed and destroyed on the main thread; everything
// else runs on the render thread that calls renderBlock, and never allocates, locks or waits.
// The main thread talks to it only through `parameters`, `commands`, `effectUpdates`,
// `effectGeneration`, and reads back `snapshot`, `level` and `effectTail`.
class DeckCore {
public:
    static constexpr int kChunk = 4096;      // work buffer size; larger host buffers are split
    static constexpr int kSegment = 384;     // de-click crossfade
    static constexpr int kSeam = 96;         // loop-seam crossfade
    static constexpr int kCommandCapacity = 512;
    static constexpr int kEffectCapacity = 128;
    static constexpr int kCueCapacity = 16384;
    // Hand-over slots of the command queue: decoded track audio and stem audio.
    static constexpr std::size_t kTrackSlot = 0;
    static constexpr std::size_t kStemSlot = 1;
    using CommandQueue = RealtimeCommandQueue<DeckCommand, 2>;

    // Without an explicit choice the core adapts to load exactly when it has a timing object.
    DeckCore(double sampleRate, std::shared_ptr<RenderTiming> timing = nullptr,
             std::optional<bool> adaptsToLoad = std::nullopt);
    DeckCore(const DeckCore&) = delete;
    DeckCore& operator=(const DeckCore&) = delete;

    // Render callback: `right` may equal `left` for a single buffer (then the mono sum is written
    // and the cue bus is not fed). `hostTime` 0 means the host gave none.
    void renderBlock(float* left, float* right, int frames, std::uint64_t hostTime);

    // Load adaptation from one callback's render time; called by renderBlock.
    void adaptToLoad(double elapsedSeconds, double budgetSeconds);

    const double sampleRate;
    DeckParameters parameters;
    CommandQueue commands{kCommandCapacity};
    RealtimeQueue<DeckFXConfiguration> effectUpdates{kEffectCapacity};
    std::atomic<std::uint64_t> effectGeneration{0};
    RealtimeValue effectTail{0};
    SequenceLocked<DeckSnapshot> snapshot;
    RealtimePeak level;
    CueBus cueBus{kCueCapacity};
    B2BAudioCapture b2bCapture;
    const std::shared_ptr<RenderTiming> timing;

    // Render-thread state; the main thread reads it only while no render runs (tests).
    DeckParameters::Values controls;  // `parameters` as taken at the start of each callback
    float headphoneGain = 0;
    const std::int16_t* samples = nullptr;
    const std::atomic<std::int64_t>* decodedPointer = nullptr;
    const std::atomic<int>* completePointer = nullptr;
    double trackRate = 44100;
    const float* stems = nullptr;
    std::int64_t stemFrames = 0;
    std::array<float, 4> stemGains{1, 1, 1, 1};
    std::array<float, 4> stemTargets{1, 1, 1, 1};
    double head = 0;
    bool running = false;
    float runGain = 0;
    float decodeGain = 1;
    const float runGainStep;
    double velocity = 1;
    const double velocitySmoothing;
    const double stepSmoothing;
    double scratchVelocity = 0;
    bool wasScratching = false;
    double lastStep = 0;
    double smoothedStep = 0;
    const double scratchSmoothing;
    float stemSmoothing;  // stem gain glide per track frame; follows the loaded track rate
    bool loopOn = false;
    double loopStart = 0, loopEnd = 0;
    bool slipOn = false;
    double slipHead = 0;
    double wrapHead = 0;
    std::int64_t wrapRemaining = 0;
    double previewHead = 0;
    std::int64_t previewRemaining = 0;
    const std::int64_t previewLength;
    std::uint32_t endedCount = 0;
    std::uint64_t appliedSerial = 0;
    WSOLAStretcher stretcher;
    bool stretchActive = false;
    double clock = 0;
    double loadPeak = 0;
    std::int64_t loadCount = 0, calmWindows = 0, economy = 0;
    const bool adaptsToLoad;
    std::vector<float> fadeL, fadeR;
    std::vector<double> fadePositions;
    std::vector<float> captureL, captureR;
    std::int64_t fadeRemaining = 0, fadeRead = 0;
    std::vector<float> workL, workR, effectL, effectR;
    std::vector<double> workPositions;
    IsolatorEQ eqLeft, eqRight;
    SweepFilter filterLeft, filterRight;
    BeatEffects beatEffects;
    DeckAmbience mainAmbience, cueAmbience;
    DeckFXConfiguration effects;
    std::uint64_t lastFXTrigger = 0;
    std::uint64_t lastEffectGeneration = 0;
    bool cueWasRouted = false;
    float gainCurrent = 0;
    float masterCurrent = 1;

    // Playback reader.
    bool wantsStretch() const;
    double fetch(int frames, float* left, float* right, double* positions);
    double varispeed(int frames, float* left, float* right, double* positions, double nominalStep);
    void captureSegment();

private:
    void applyEffectUpdates();
    void applyCommands();
    void apply(const DeckCommand& command);
    void render(int frames, float* left, float* right, std::uint64_t hostTime);
    void renderSilence(int frames, float* left, float* right, std::uint64_t hostTime);
    void capture(int frames, const float* left, const float* right, std::uint64_t hostTime);
    void publishSnapshot(double position, double speed, std::uint64_t hostTime);
    void readSample(double position, std::int64_t decoded, float& left, float& right) const;
    void declick();
    void restartReading();
    void resetEffects();
};

} // namespace marovelle
