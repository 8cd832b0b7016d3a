#pragma once

// Deterministic drum-and-chord signals at a known tempo, rendered in memory.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace marovelle::test {

struct ClickTrack {
    double bpm = 120.0;
    double sampleRate = 44100.0;
    double seconds = 30.0;
    double start = 0.2;        // time of beat 0, in seconds
    int pickupBeats = 0;       // beats before the first downbeat: hats only, no kick, no chords
    bool halfTime = false;     // kick on beat 1, clap on beat 3 instead of a kick on every beat
    bool kickClick = true;     // a short broadband click on the kick's attack
    double kickDecay = 0.12;   // seconds; 0: no body, the click alone
    bool kickSweep = true;     // the kick's pitch falls from 150 Hz; otherwise a plain 50 Hz thump
    double swing = 0.5;        // place of the off-beat hat within the beat (2/3: swung)
    double hatLevel = 0.2;
    double clapLevel = 0.0;    // a broadband clap on every off-beat (pulls a grid onto the off-beats)
    bool chords = true;        // a new chord on every downbeat
    double crashLevel = 0.12;  // a crash on every downbeat
    double kickLevel = 0.8;

    double beat() const { return 60.0 / bpm; }
    // Where the grid should put its first downbeat: within the first bar.
    double firstDownbeat() const { return std::fmod(start + pickupBeats * beat(), 4.0 * beat()); }

    std::vector<float> render() const {
        // Each sound is rendered once into a table and mixed in at its times.
        using Table = std::vector<float>;
        const auto length = [this](double s) { return static_cast<size_t>(s * sampleRate); };
        std::uint32_t seed = 0x2545F491u;
        const auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(double(seed >> 8) / double(1u << 23) - 1.0);
        };
        const auto decaying = [&](double seconds, double decay, double level, auto&& wave) {
            Table t(length(seconds));
            const double factor = std::exp(-1.0 / (decay * sampleRate));
            double gain = level;
            for (auto& v : t) {
                v = float(gain * wave());
                gain *= factor;
            }
            return t;
        };

        Table kick;
        {
            kick = Table(length(0.3));
            double phase = 0.0, gain = kickLevel;
            const double factor = std::exp(-1.0 / (kickDecay * sampleRate));
            for (size_t i = 0; kickDecay > 0 && i < kick.size(); ++i) {
                const double dt = double(i) / sampleRate;
                phase += 2.0 * std::numbers::pi * (50.0 + (kickSweep ? 100.0 * std::exp(-dt / 0.03) : 0.0)) / sampleRate;
                kick[i] = float(gain * std::sin(phase));
                gain *= factor;
            }
            if (kickClick) {
                const Table click = decaying(0.006, 0.0015, 0.5 * kickLevel, noise);
                for (size_t i = 0; i < click.size(); ++i)
                    kick[i] += click[i];
            }
        }
        // Noise through a first difference: most of its energy lies above 5 kHz.
        const auto hiss = [&](double seconds, double decay, double level) {
            float last = 0.0f;
            return decaying(seconds, decay, level, [&] {
                const float v = noise();
                const float d = v - last;
                last = v;
                return d;
            });
        };
        const Table hat = hiss(0.05, 0.012, hatLevel);
        const Table crash = hiss(1.5, 0.35, crashLevel);
        const Table offClap = decaying(0.15, 0.04, clapLevel, noise);
        const Table clap = decaying(0.15, 0.04, 0.35, noise);
        std::vector<Table> chordTables;
        for (const double root : {110.0, 146.83, 130.81, 98.0}) {
            Table t(length(4 * beat()));
            for (const double ratio : {1.0, 1.2, 1.5}) {
                const double w = 2.0 * std::numbers::pi * root * ratio / sampleRate;
                const double c = std::cos(w), s = std::sin(w);
                double x = 1.0, y = 0.0;
                for (size_t i = 0; i < t.size(); ++i) {
                    t[i] += float(0.05 * std::min(1.0, double(i) / (0.01 * sampleRate)) * y);
                    const double nx = x * c - y * s;
                    y = x * s + y * c;
                    x = nx;
                }
            }
            chordTables.push_back(std::move(t));
        }

        const auto total = static_cast<size_t>(seconds * sampleRate);
        std::vector<float> out(total, 0.0f);
        const auto mix = [&](double t, const Table& table) {
            const auto from = static_cast<size_t>(std::llround(t * sampleRate));
            for (size_t i = 0; i < table.size() && from + i < total; ++i)
                out[from + i] += table[i];
        };
        const double b = beat();
        for (int i = 0; start + i * b < seconds; ++i) {
            const double t = start + i * b;
            const int inBar = i - pickupBeats;
            if (hatLevel > 0)
                mix(t + swing * b, hat);
            if (clapLevel > 0)
                mix(t + 0.5 * b, offClap);
            if (inBar < 0)
                continue;
            const int slot = inBar % 4;
            if (!halfTime || slot == 0)
                mix(t, kick);
            if (halfTime && slot == 2)
                mix(t, clap);
            if (slot == 0 && crashLevel > 0)
                mix(t, crash);
            if (slot == 0 && chords)
                mix(t, chordTables[size_t(inBar / 4) % 4]);
        }
        return out;
    }
};

}  // namespace marovelle::test
