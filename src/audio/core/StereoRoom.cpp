#include "audio/core/StereoRoom.h"

#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

constexpr std::array<double, 8> kLineSeconds{0.0297, 0.0371, 0.0411, 0.0437, 0.0531, 0.0611, 0.0677, 0.0719};
constexpr std::array<double, 4> kDiffuserSeconds{0.0037, 0.0059, 0.0043, 0.0071};

template <std::size_t N>
std::array<double, N> lengthsFor(double rate, const std::array<double, N>& seconds) {
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<double>(std::lround(rate * seconds[i]));
    return out;
}

template <std::size_t N>
std::array<FXDelayLine, N> linesFor(const std::array<double, N>& lengths) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<FXDelayLine, N>{FXDelayLine(static_cast<int>(lengths[I]) + 4)...};
    }(std::make_index_sequence<N>{});
}

} // namespace

StereoRoom::StereoRoom(double sampleRate)
    : lines(linesFor(lengthsFor(sampleRate, kLineSeconds))),
      lengths(lengthsFor(sampleRate, kLineSeconds)),
      diffusers(linesFor(lengthsFor(sampleRate, kDiffuserSeconds))),
      diffusionLengths(lengthsFor(sampleRate, kDiffuserSeconds)),
      damping(static_cast<float>(1 - std::exp(-2 * std::numbers::pi * std::min(0.4 * sampleRate, 5200.0) / sampleRate))),
      rate(sampleRate) {}

void StereoRoom::setDecay(double decay) {
    if (decay == lastDecay)
        return;
    lastDecay = decay;
    for (std::size_t i = 0; i < 8; ++i)
        gains[i] = static_cast<float>(std::pow(0.001, (lengths[i] / rate) / decay));
}

std::pair<float, float> StereoRoom::process(float a, float b) {
    auto diffuse = [this](std::size_t k, float x) {
        const float t = diffusers[k].read(diffusionLengths[k]);
        const float v = t - 0.6f * x;
        diffusers[k].write(x + 0.6f * v);
        return v;
    };
    const float u0 = diffuse(1, diffuse(0, a));
    const float u1 = diffuse(3, diffuse(2, b));

    std::array<float, 8> y;
    for (std::size_t i = 0; i < 8; ++i) {
        const float tap = lines[i].read(lengths[i]);
        damp[i] += damping * (tap - damp[i]);
        y[i] = damp[i];
    }
    // Natural-order Hadamard as three butterfly stages, not normalised.
    std::array<float, 8> z = y;
    for (std::size_t span = 1; span < 8; span <<= 1)
        for (std::size_t i = 0; i < 8; i += 2 * span)
            for (std::size_t j = i; j < i + span; ++j) {
                const float p = z[j], q = z[j + span];
                z[j] = p + q;
                z[j + span] = p - q;
            }
    for (std::size_t i = 0; i < 8; ++i) {
        const float v = (i < 4 ? u0 : u1) * 0.25f + z[i] * 0.3535534f * gains[i];
        lines[i].write(std::isfinite(v) ? v : 0.0f);
    }
    return {0.7f * (y[0] + y[2] - y[4] + y[6]), 0.7f * (y[1] - y[3] + y[5] + y[7])};
}

void StereoRoom::reset() {
    for (auto& line : lines)
        line.reset();
    for (auto& diffuser : diffusers)
        diffuser.reset();
    damp.fill(0);
}

} // namespace marovelle
