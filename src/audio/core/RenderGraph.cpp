#include "audio/core/RenderGraph.h"

#include "audio/core/HostTime.h"
#include "audio/core/MeterLevels.h"

#include <algorithm>

namespace marovelle {

namespace {

// A stereo source panned on a stereo bus keeps its own side and loses the other.
float leftGain(float pan) { return pan > 0 ? 1 - pan : 1.0f; }
float rightGain(float pan) { return pan < 0 ? 1 + pan : 1.0f; }

// The master capture node processes in place: its input already stands in its buffers.
int inPlace(void*, int, float* const*, int) { return 0; }

} // namespace

RenderGraph::RenderGraph(RenderGraphPlan plan) : plan_(std::move(plan)) {
    plan_.renderChannels = std::clamp(plan_.renderChannels, 2, kMaxRenderChannels);
    plan_.cueChannels = std::clamp(plan_.cueChannels, 1, kMaxRenderChannels);
    plan_.toneChannels = std::clamp(plan_.toneChannels, 1, kMaxRenderChannels);
    bus_.assign(static_cast<std::size_t>(plan_.renderChannels), std::vector<float>(kMaxFrames, 0.0f));
    scratch_.assign(kMaxRenderChannels, std::vector<float>(kMaxFrames, 0.0f));
    deckL_.assign(kMaxFrames, 0.0f);
    deckR_.assign(kMaxFrames, 0.0f);
}

void RenderGraph::renderChunk(int n, std::uint64_t hostTime) {
    for (auto& channel : bus_)
        std::fill(channel.begin(), channel.begin() + n, 0.0f);

    // Main mixer.
    for (const RenderGraphPlan::Source& source : plan_.decks) {
        if (!source.core)
            continue;
        source.core->renderBlock(deckL_.data(), deckR_.data(), n, hostTime);
        const float gl = leftGain(source.pan), gr = rightGain(source.pan);
        float* l = bus_[0].data();
        float* r = bus_[1].data();
        for (int i = 0; i < n; ++i) {
            l[i] += deckL_[static_cast<std::size_t>(i)] * gl;
            r[i] += deckR_[static_cast<std::size_t>(i)] * gr;
        }
    }

    if (plan_.sampler)
        plan_.sampler->render(bus_[0].data(), bus_[1].data(), n, plan_.sampleRate);

    // Master chain.
    if (plan_.monoMaster) {
        float* l = bus_[0].data();
        float* r = bus_[1].data();
        for (int i = 0; i < n; ++i)
            l[i] = r[i] = 0.5f * (l[i] + r[i]);
    }
    if (plan_.limiter)
        plan_.limiter->process(bus_[0].data(), bus_[1].data(), n);
    if (plan_.recorder)
        plan_.recorder->capture(bus_[0].data(), bus_[1].data(), n);
    if (plan_.levels)
        plan_.levels->raise(bufferMeterLevels(bus_[0].data(), bus_[1].data(), n));
    if (plan_.masterCapture) {
        float* buffers[2] = {bus_[0].data(), bus_[1].data()};
        lastStatus_ = plan_.masterCapture->render({hostTime != 0, hostTime}, n, buffers, 2, &inPlace, nullptr);
    }

    // Output mixer.
    const int channels = plan_.renderChannels;
    if (plan_.cueNode) {
        float* buffers[kMaxRenderChannels] = {};
        for (int ch = 0; ch < plan_.cueChannels; ++ch)
            buffers[ch] = scratch_[static_cast<std::size_t>(ch)].data();
        plan_.cueNode->render(n, buffers, plan_.cueChannels);
        if (plan_.cueChannels == 1 || (plan_.cueChannels == 2 && channels == 2)) {
            // Stereo (or mono) node on the master pair, positioned by its pan.
            const float* cl = buffers[0];
            const float* cr = plan_.cueChannels == 1 ? buffers[0] : buffers[1];
            const float gl = leftGain(plan_.cuePan), gr = rightGain(plan_.cuePan);
            for (int i = 0; i < n; ++i) {
                bus_[0][static_cast<std::size_t>(i)] += cl[i] * gl;
                bus_[1][static_cast<std::size_t>(i)] += cr[i] * gr;
            }
        } else {
            for (int ch = 0; ch < std::min(plan_.cueChannels, channels); ++ch)
                for (int i = 0; i < n; ++i)
                    bus_[static_cast<std::size_t>(ch)][static_cast<std::size_t>(i)] += buffers[ch][i];
        }
    }
    if (plan_.tone) {
        float* buffers[kMaxRenderChannels] = {};
        for (int ch = 0; ch < plan_.toneChannels; ++ch)
            buffers[ch] = scratch_[static_cast<std::size_t>(ch)].data();
        bool silent = false;
        plan_.tone->render(plan_.toneParameters, n, buffers, plan_.toneChannels, silent);
        if (!silent)
            for (int ch = 0; ch < std::min(plan_.toneChannels, channels); ++ch)
                for (int i = 0; i < n; ++i)
                    bus_[static_cast<std::size_t>(ch)][static_cast<std::size_t>(i)] += buffers[ch][i];
    }
}

void RenderGraph::render(float* out, int outputChannels, int frames, std::uint64_t hostTime) {
    if (!out || outputChannels < 1)
        return;
    for (int offset = 0; offset < frames;) {
        const int n = std::min(frames - offset, kMaxFrames);
        const std::uint64_t chunkTime =
            hostTime == 0 || offset == 0
                ? hostTime
                : hostTime + static_cast<std::uint64_t>((offset / plan_.sampleRate) / kHostTickSeconds);
        renderChunk(n, chunkTime);
        float* block = out + static_cast<std::size_t>(offset) * static_cast<std::size_t>(outputChannels);
        for (int ch = 0; ch < outputChannels; ++ch) {
            int source = ch;
            if (!plan_.channelMap.empty())
                source = ch < static_cast<int>(plan_.channelMap.size()) ? plan_.channelMap[static_cast<std::size_t>(ch)]
                                                                        : -1;
            const bool silent = source < 0 || source >= plan_.renderChannels;
            const float* from = silent ? nullptr : bus_[static_cast<std::size_t>(source)].data();
            for (int i = 0; i < n; ++i)
                block[static_cast<std::size_t>(i) * static_cast<std::size_t>(outputChannels) +
                      static_cast<std::size_t>(ch)] = silent ? 0.0f : from[i];
        }
        offset += n;
    }
}

std::vector<float> RenderGraph::renderOffline(int frames, std::uint64_t hostTime) {
    const int channels = plan_.renderChannels;
    std::vector<float> out(static_cast<std::size_t>(std::max(frames, 0)) * static_cast<std::size_t>(channels), 0.0f);
    const std::vector<std::int32_t> map = std::exchange(plan_.channelMap, {});
    render(out.data(), channels, std::max(frames, 0), hostTime);
    plan_.channelMap = map;
    return out;
}

} // namespace marovelle
