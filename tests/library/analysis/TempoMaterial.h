#pragma once

// Deterministic material without drums for the tempo estimate: tones with a pulse, sustained
// chords over a soft beat, a sparse intro, and material that has no pulse at all.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace marovelle::test {

struct TempoMaterial {
    enum class Kind {
        thumpUnderChord,  // a held chord with a slow swell and a decaying 60 Hz thump on every beat
        pluckedTones,     // a plucked arpeggio, one note per beat, nothing else
        chordOverBeat,    // a loud held pad changing every bar over a soft kick
        swungBass,        // bass notes on the beat and on the swung off-beat, a held chord above
        sparseIntro,      // 20 s of pad with one soft click per bar, then the plucked arpeggio and kicks
        pureTone,         // no pulse from here on
        lowTone,
        whiteNoise,
        heldChord,
        swellingPad,
    };

    Kind kind = Kind::thumpUnderChord;
    double bpm = 120.0;
    double sampleRate = 44100.0;
    double seconds = 30.0;

    bool hasPulse() const { return kind < Kind::pureTone; }

    std::vector<float> render() const {
        const auto total = static_cast<size_t>(seconds * sampleRate);
        std::vector<float> out(total, 0.0f);
        const double beat = 60.0 / bpm;
        const double twoPi = 2.0 * std::numbers::pi;
        std::uint32_t seed = 0x9E3779B9u;
        const auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 23) - 1.0;
        };
        const auto time = [this](size_t i) { return double(i) / sampleRate; };
        // A soft-edged chord of three partials each, from `from` on.
        const auto chord = [&](double root, double level, double from, double to) {
            const double ratios[] = {1.0, 1.26, 1.5};
            for (size_t i = size_t(std::max(0.0, from * sampleRate)); i < std::min(total, size_t(to * sampleRate)); ++i) {
                const double t = time(i);
                const double edge = std::min({1.0, (t - from) / 0.05, (to - t) / 0.05});
                double v = 0;
                for (const double r : ratios)
                    v += std::sin(twoPi * root * r * t) + 0.3 * std::sin(twoPi * 2 * root * r * t);
                out[i] += float(level * edge * v);
            }
        };
        // A decaying note starting at `at`.
        const auto note = [&](double at, double frequency, double level, double decay, double length) {
            const size_t from = size_t(at * sampleRate);
            for (size_t i = from; i < std::min(total, from + size_t(length * sampleRate)); ++i) {
                const double t = time(i - from);
                out[i] += float(level * std::min(1.0, t / 0.003) * std::exp(-t / decay)
                                * (std::sin(twoPi * frequency * t) + 0.4 * std::sin(twoPi * 2 * frequency * t)));
            }
        };
        const auto kick = [&](double at, double level) {
            const size_t from = size_t(at * sampleRate);
            double phase = 0;
            for (size_t i = from; i < std::min(total, from + size_t(0.25 * sampleRate)); ++i) {
                const double t = time(i - from);
                phase += twoPi * (55.0 + 60.0 * std::exp(-t / 0.02)) / sampleRate;
                out[i] += float(level * std::min(1.0, t / 0.002) * std::exp(-t / 0.08) * std::sin(phase));
            }
        };
        const auto click = [&](double at, double level) {
            const size_t from = size_t(at * sampleRate);
            for (size_t i = from; i < std::min(total, from + size_t(0.01 * sampleRate)); ++i)
                out[i] += float(level * std::exp(-time(i - from) / 0.002) * noise());
        };
        const double arpeggio[] = {220.0, 277.2, 329.6, 440.0, 329.6, 277.2};
        const double roots[] = {110.0, 146.8, 130.8, 98.0};

        switch (kind) {
        case Kind::thumpUnderChord:
            // The import benchmark's tracks: silence in the first second.
            for (size_t i = size_t(sampleRate); i < total; ++i) {
                const double t = time(i);
                const double held = (0.25 * std::sin(twoPi * 220 * t) + 0.2 * std::sin(twoPi * 277.2 * t)
                                     + 0.15 * std::sin(twoPi * 329.6 * t))
                                    * (0.6 + 0.4 * std::sin(twoPi * 0.05 * t));
                out[i] = float(held + 0.5 * std::sin(twoPi * 60 * t) * std::exp(-20 * std::fmod(t, beat)));
            }
            break;
        case Kind::pluckedTones:
            for (int k = 0; (0.3 + k * beat) < seconds; ++k)
                note(0.3 + k * beat, arpeggio[k % 6], 0.3, 0.15, 0.8);
            break;
        case Kind::chordOverBeat:
            for (int bar = 0; 0.3 + bar * 4 * beat < seconds; ++bar)
                chord(roots[bar % 4], 0.06, 0.3 + bar * 4 * beat - 0.05, 0.3 + (bar + 1) * 4 * beat + 0.05);
            for (int k = 0; 0.3 + k * beat < seconds; ++k)
                kick(0.3 + k * beat, 0.25);
            break;
        case Kind::swungBass:
            chord(164.8, 0.04, 0.0, seconds);
            for (int k = 0; 0.3 + k * beat < seconds; ++k) {
                note(0.3 + k * beat, 55.0, 0.35, 0.12, 0.4);
                note(0.3 + (k + 2.0 / 3.0) * beat, 82.4, 0.2, 0.08, 0.25);
            }
            break;
        case Kind::sparseIntro: {
            const double intro = 20.0;
            chord(130.8, 0.04, 0.0, seconds);
            for (int k = 0; 0.3 + k * beat < seconds; ++k) {
                const double at = 0.3 + k * beat;
                if (at < intro) {
                    if (k % 4 == 0)
                        click(at, 0.3);
                } else {
                    kick(at, 0.5);
                    note(at, arpeggio[k % 6], 0.15, 0.15, 0.6);
                }
            }
            break;
        }
        case Kind::pureTone:
            for (size_t i = 0; i < total; ++i)
                out[i] = float(0.5 * std::sin(twoPi * 440 * time(i)));
            break;
        case Kind::lowTone:
            for (size_t i = 0; i < total; ++i)
                out[i] = float(0.5 * std::sin(twoPi * 60 * time(i)));
            break;
        case Kind::whiteNoise:
            for (auto& v : out)
                v = float(0.3 * noise());
            break;
        case Kind::heldChord:
            chord(110.0, 0.08, 0.0, seconds);
            break;
        case Kind::swellingPad:
            chord(146.8, 0.08, 0.0, seconds);
            for (size_t i = 0; i < total; ++i)
                out[i] *= float(0.55 + 0.45 * std::sin(twoPi * 0.1 * time(i)));
            break;
        }
        return out;
    }
};

}  // namespace marovelle::test
