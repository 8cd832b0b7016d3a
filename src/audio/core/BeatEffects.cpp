#include "audio/core/BeatEffects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kDelayMask = BeatEffects::kDelayLength - 1;

double fraction(double value) { return value - std::floor(value); }

float smoothstep(float t) { return t * t * (3 - 2 * t); }

float gateGain(double p) {
    float t;
    if (p < 0.44)
        t = 1;
    else if (p < 0.5)
        t = static_cast<float>((0.5 - p) / 0.06);
    else if (p < 0.94)
        t = 0;
    else
        t = static_cast<float>((p - 0.94) / 0.06);
    return smoothstep(t);
}

} // namespace

std::optional<BeatEffects::Kind> BeatEffects::kindFromRaw(int raw) {
    if (raw < 0 || raw >= static_cast<int>(allKinds.size()))
        return std::nullopt;
    return static_cast<Kind>(raw);
}

BeatEffects::BeatEffects(double deckSampleRate)
    : sampleRate(std::isfinite(deckSampleRate) ? std::max(deckSampleRate, 8000.0) : 48000.0),
      wetStep(static_cast<float>(1.0 / (sampleRate * 0.005))) {}

void BeatEffects::restart(Kind kind) {
    activeKind = kind;
    phase = 0;
    delayL.fill(0);
    delayR.fill(0);
    for (auto* chain : {&allPassL, &allPassR})
        for (Biquad& section : *chain)
            section.z1 = section.z2 = 0;
    feedbackL = feedbackR = 0;
    heldL = heldR = 0;
    holdCount = 0;
    modulationSample = 0;
}

float BeatEffects::tap(const std::array<float, kDelayLength>& line, double delay) const {
    const double d = std::clamp(delay, 1.0, static_cast<double>(kDelayLength - 2));
    double position = writeIndex - d;
    if (position < 0)
        position += kDelayLength;
    const int k = static_cast<int>(position);
    const float a = line[k & kDelayMask];
    const float b = line[(k + 1) & kDelayMask];
    return a + (b - a) * static_cast<float>(position - k);
}

void BeatEffects::setPhaserFrequency(double frequency) {
    const Biquad section = Biquad::allPass(std::min(frequency, 0.45 * sampleRate), sampleRate, 0.7);
    for (int s = 0; s < kPhaserSections; ++s) {
        allPassL[s].setCoefficients(section);
        allPassR[s].setCoefficients(section);
    }
}

void BeatEffects::process(std::span<float> left, std::span<float> right, Kind kind, bool restartRequested,
                          std::optional<double> cyclePosition, double depth, double period) {
    const std::size_t n = std::min(left.size(), right.size());
    if (n < 1)
        return;
    const bool locked = cyclePosition && std::isfinite(*cyclePosition);
    const double cycle = locked ? *cyclePosition : 0.0;
    const float target =
        kind == Kind::none || !std::isfinite(depth) ? 0.0f : static_cast<float>(std::clamp(depth, 0.0, 1.0));
    bool pending = restartRequested || needsRestart;
    needsRestart = pending;

    if (wet == 0) {
        if (activeKind != kind || pending) {
            restart(kind);
            pending = needsRestart = false;
        }
        if (target == 0)
            return;
    }
    if (activeKind == kind && !pending && locked)
        phase = fraction(cycle);

    const double cyclesPerSecond = std::isfinite(period) ? 1.0 / std::max(period, 0.02) : 2.0;
    const double rate = cyclesPerSecond / sampleRate;

    for (std::size_t i = 0; i < n; ++i) {
        if (kind == activeKind && !pending) {
            if (wet < target)
                wet = std::min(wet + wetStep, target);
            else if (wet > target)
                wet = std::max(wet - wetStep, target);
        } else {
            wet = std::max(wet - wetStep, 0.0f);
            if (wet == 0) {
                restart(kind);
                pending = needsRestart = false;
                if (locked)
                    phase = fraction(cycle + rate * static_cast<double>(i));
            }
        }

        const float xL = left[i];
        const float xR = right[i];
        float eL = xL;
        float eR = xR;
        const double theta = kTwoPi * phase;
        switch (activeKind) {
        case Kind::none:
            break;
        case Kind::flanger: {
            const double d = sampleRate * (0.0006 + 0.0064 * (0.5 - 0.5 * std::cos(theta)));
            const float tapL = tap(delayL, d);
            const float tapR = tap(delayR, 1.02 * d);
            delayL[writeIndex] = xL + tapL * 0.45f;
            delayR[writeIndex] = xR + tapR * 0.45f;
            writeIndex = (writeIndex + 1) & kDelayMask;
            eL = xL * 0.62f + tapL * 0.82f;
            eR = xR * 0.62f + tapR * 0.82f;
            break;
        }
        case Kind::phaser: {
            if ((modulationSample & 31) == 0)
                setPhaserFrequency(200.0 * std::pow(10.0, 0.5 - 0.5 * std::cos(theta)));
            float yL = xL + feedbackL * 0.35f;
            float yR = xR + feedbackR * 0.35f;
            for (int s = 0; s < kPhaserSections; ++s) {
                yL = allPassL[s].step(yL);
                yR = allPassR[s].step(yR);
            }
            feedbackL = yL;
            feedbackR = yR;
            eL = (xL + yL) * 0.72f;
            eR = (xR + yR) * 0.72f;
            break;
        }
        case Kind::crush: {
            const int hold = static_cast<int>(1 + 23 * wet * wet);
            if (holdCount % std::max(hold, 1) == 0) {
                const float levels = std::max(4096.0f * std::exp2(-9.0f * wet), 4.0f);
                heldL = std::round(xL * levels) / levels;
                heldR = std::round(xR * levels) / levels;
            }
            eL = heldL;
            eR = heldR;
            ++holdCount;
            break;
        }
        case Kind::gate: {
            const float g = gateGain(phase);
            eL = xL * g;
            eR = xR * g;
            break;
        }
        case Kind::chorus: {
            const float tapL = tap(delayL, sampleRate * (0.014 + 0.004 * std::sin(theta)));
            const float tapR = tap(delayR, sampleRate * (0.017 + 0.004 * std::sin(theta + std::numbers::pi / 2)));
            delayL[writeIndex] = xL;
            delayR[writeIndex] = xR;
            writeIndex = (writeIndex + 1) & kDelayMask;
            eL = xL * 0.65f + tapL * 0.35f;
            eR = xR * 0.65f + tapR * 0.35f;
            break;
        }
        case Kind::tremolo: {
            const float g = static_cast<float>(0.5 + 0.5 * std::cos(theta));
            eL = xL * g;
            eR = xR * g;
            break;
        }
        case Kind::autopan: {
            const float s = static_cast<float>(std::sin(theta));
            eL = xL * (1 - std::max(s, 0.0f));
            eR = xR * (1 + std::min(s, 0.0f));
            break;
        }
        }
        left[i] = xL + (eL - xL) * wet;
        right[i] = xR + (eR - xR) * wet;

        phase += rate;
        if (phase >= 1)
            phase -= 1;
        ++modulationSample;
    }
}

} // namespace marovelle
