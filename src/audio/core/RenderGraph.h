#pragma once

#include "audio/core/B2BMasterCaptureUnit.h"
#include "audio/core/CueMixer.h"
#include "audio/core/DeckCore.h"
#include "audio/core/LevelBox.h"
#include "audio/core/PeakLimiter.h"
#include "audio/core/RecorderRing.h"
#include "audio/core/RoutingTone.h"
#include "audio/core/SamplerVoices.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace marovelle {

class RenderGraph;

// What the DJ engine wires for one graph build. Built on the main thread while no render runs.
struct RenderGraphPlan {
    struct Source {
        DeckCore* core = nullptr;  // not owned; outlives the graph
        float pan = 0;             // −1 left only … +1 right only
    };

    double sampleRate = 48000;
    std::vector<Source> decks;                 // into the main mixer, in this order
    SamplerVoices* sampler = nullptr;          // into the main mixer after the decks; not owned
    bool monoMaster = false;                   // the master folded to one channel before the limiter
    PeakLimiter* limiter = nullptr;            // not owned; none: the master passes unlimited
    LevelBox* levels = nullptr;                // raised from the limiter's output; not owned
    RecorderRing* recorder = nullptr;          // fed from the limiter's output; not owned
    B2BMasterCaptureUnit* masterCapture = nullptr;  // after the limiter; not owned
    std::unique_ptr<CueMixer::Node> cueNode;   // into the output mixer
    int cueChannels = 2;                       // channels of the cue node's format
    float cuePan = 0;
    RoutingTone* tone = nullptr;               // not owned
    RoutingTone::Parameters toneParameters;
    int toneChannels = 2;
    int renderChannels = 2;                    // master on 0–1; with phones on their own pair, 4
    // Per output channel the render channel feeding it, −1 for silence; empty: identity.
    std::vector<std::int32_t> channelMap;
};

// The DJ engine's render graph: deck sources → main mixer → mono fold → limiter → master
// capture → output mixer
// (with the cue node and the routing tone) → the output's channels. One render thread pulls it.
class RenderGraph {
public:
    static constexpr int kMaxFrames = 8192;  // larger requests are split
    static constexpr int kMaxRenderChannels = 8;

    explicit RenderGraph(RenderGraphPlan plan);
    RenderGraph(const RenderGraph&) = delete;
    RenderGraph& operator=(const RenderGraph&) = delete;

    // Render thread: `frames` interleaved frames of `outputChannels` floats. `hostTime` 0: none.
    void render(float* out, int outputChannels, int frames, std::uint64_t hostTime);

    // Offline entry for tests and recording, on the caller's thread: interleaved frames of the
    // render channels (master on the first two).
    std::vector<float> renderOffline(int frames, std::uint64_t hostTime = 0);

    const RenderGraphPlan& plan() const { return plan_; }
    int status() const { return lastStatus_; }  // last master capture status

private:
    void renderChunk(int frames, std::uint64_t hostTime);

    RenderGraphPlan plan_;
    std::vector<std::vector<float>> bus_;       // render channels
    std::vector<std::vector<float>> scratch_;   // node outputs
    std::vector<float> deckL_, deckR_;
    int lastStatus_ = 0;
};

} // namespace marovelle
