#include "library/analysis/BeatGrid.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/AudioFileDecoder.h"

namespace marovelle::BeatGrid {

namespace {

constexpr std::int64_t blockFrames = 4096;
constexpr int bandCount = 5;
static_assert(std::tuple_size_v<decltype(Onsets::envelope)> == bandCount);

// Second-order Butterworth section (Q = 1/√2), direct form I in double precision.
struct Biquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad design(double cutoff, double sampleRate, bool highPass) {
        const double f = std::min(cutoff, 0.45 * sampleRate);
        const double omega = 2.0 * std::numbers::pi * f / sampleRate;
        const double alpha = std::sin(omega) / std::numbers::sqrt2;
        const double a0 = 1.0 + alpha;
        const double c = std::cos(omega);
        Biquad q;
        if (highPass) {
            q.b0 = q.b2 = (1.0 + c) / 2.0 / a0;
            q.b1 = -(1.0 + c) / a0;
        } else {
            q.b0 = q.b2 = (1.0 - c) / 2.0 / a0;
            q.b1 = (1.0 - c) / a0;
        }
        q.a1 = -2.0 * c / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }

    // Digital silence lets the states sink into subnormal numbers, which are very slow on x86;
    // values this small affect nothing downstream.
    void flushTiny() {
        for (double* v : {&x1, &x2, &y1, &y2}) {
            if (std::abs(*v) < 1e-150)
                *v = 0.0;
        }
    }

    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

std::int64_t roundHalfAway(double x) { return std::int64_t(std::round(x)); }
double roundTwoDecimals(double x) { return std::round(x * 100.0) / 100.0; }

// Element count / 2 of the ascending order.
template <typename T>
T upperMedian(std::vector<T> values) {
    const auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// Fills `out` with the mono samples of frames start … start + out.size() - 1.
template <typename Source>
concept BlockSource = requires(Source s, std::int64_t start, std::span<float> out) { s(start, out); };

bool usableHint(double hint) { return std::isfinite(hint) && hint > 40.0 && hint < 400.0; }

// The first stage, which needs no tempo: the filter bank's envelopes and energies per hop.
template <BlockSource Source>
std::optional<Onsets> measure(std::int64_t frameCount, double sampleRate, Source&& source,
                              const std::atomic<bool>* cancelled) {
    const auto isCancelled = [cancelled] { return cancelled && cancelled->load(std::memory_order_acquire); };

    // Preconditions.
    if (!std::isfinite(sampleRate) || sampleRate < 8000.0)
        return std::nullopt;
    if (!(frameCount > std::int64_t(sampleRate * 4.0)))
        return std::nullopt;

    // Hop of about 1 ms.
    const std::int64_t hop = std::max<std::int64_t>(std::int64_t(sampleRate * 0.001), 1);
    const double hopDuration = double(hop) / sampleRate;
    std::array<std::vector<float>, bandCount> envelope, energy;
    for (int b = 0; b < bandCount; ++b) {
        envelope[b].reserve(size_t(frameCount / hop + 1));
        energy[b].reserve(size_t(frameCount / hop + 1));
    }

    // Filter bank.
    Biquad lp90 = Biquad::design(90, sampleRate, false);
    Biquad lp150 = Biquad::design(150, sampleRate, false);
    Biquad hp150 = Biquad::design(150, sampleRate, true);
    Biquad lp400 = Biquad::design(400, sampleRate, false);
    Biquad hp1000 = Biquad::design(1000, sampleRate, true);
    Biquad lp4000 = Biquad::design(4000, sampleRate, false);
    Biquad hp6000 = Biquad::design(6000, sampleRate, true);
    const double decay = std::exp(-1.0 / (0.012 * sampleRate));

    // Sample loop.
    std::array<double, bandCount> env{}, sum{};
    std::int64_t inHop = 0;
    std::vector<float> scratch(static_cast<size_t>(blockFrames));
    for (std::int64_t start = 0; start < frameCount; start += blockFrames) {
        if (isCancelled())
            return std::nullopt;
        const std::int64_t count = std::min(blockFrames, frameCount - start);
        const std::span<float> block(scratch.data(), size_t(count));
        source(start, block);
        for (const float sample : block) {
            const double x = std::isfinite(sample) ? double(sample) : 0.0;
            const std::array<double, bandCount> y = {lp90(x), lp150(x), lp400(hp150(x)), lp4000(hp1000(x)), hp6000(x)};
            for (int b = 0; b < bandCount; ++b) {
                env[b] = std::max(std::abs(y[b]), env[b] * decay);
                sum[b] += y[b] * y[b];
            }
            if (++inHop == hop) {
                for (int b = 0; b < bandCount; ++b) {
                    envelope[b].push_back(float(env[b]));
                    energy[b].push_back(float(sum[b] / double(hop)));
                    sum[b] = 0.0;
                    if (env[b] < 1e-150)
                        env[b] = 0.0;
                }
                for (Biquad* q : {&lp90, &lp150, &hp150, &lp400, &hp1000, &lp4000, &hp6000})
                    q->flushTiny();
                inHop = 0;
            }
        }
    }

    return Onsets{std::move(envelope), std::move(energy), hopDuration};
}

// The second stage: the grid the measured onsets give for the hint.
std::optional<Details> fit(const Onsets& onsets, double hint, const std::atomic<bool>* cancelled) {
    const auto isCancelled = [cancelled] { return cancelled && cancelled->load(std::memory_order_acquire); };
    if (!usableHint(hint))
        return std::nullopt;
    const auto& envelope = onsets.envelope;
    const auto& energy = onsets.energy;
    const double hopDuration = onsets.hopDuration;

    // Length gate: more than eight beats at the hint.
    const std::int64_t n = std::int64_t(envelope[0].size());
    if (!(std::int64_t((60.0 / hint) / hopDuration * 8.0) < n))
        return std::nullopt;

    // Silence gate.
    const auto peakOf = [](const std::vector<float>& v) { return *std::max_element(v.begin(), v.end()); };
    if (!(peakOf(envelope[1]) > 1e-5f || peakOf(envelope[3]) > 1e-5f))
        return std::nullopt;

    // Band onsets: normalised logarithmic rise over three hops.
    std::array<std::vector<float>, bandCount> onset;
    for (int b = 0; b < bandCount; ++b) {
        onset[b].assign(size_t(n), 0.0f);
        const float m = peakOf(envelope[b]);
        if (!(m > 1e-7f))
            continue;
        const float eps = std::max(0.003f * m, 1e-7f);
        const auto& e = envelope[b];
        auto& o = onset[b];
        std::vector<float> level(static_cast<size_t>(n));
        for (std::int64_t i = 0; i < n; ++i)
            level[size_t(i)] = std::log(e[size_t(i)] + eps);
        double total = 0.0;
        for (std::int64_t i = 3; i < n; ++i) {
            o[size_t(i)] = std::max(level[size_t(i)] - level[size_t(i - 3)], 0.0f);
            total += o[size_t(i)];
        }
        const float mean = float(total / double(n));
        if (mean > 0.0f) {
            for (auto& v : o)
                v /= mean;
        }
    }

    // Combined, low and pooled onsets.
    std::vector<float> combined(static_cast<size_t>(n)), low(static_cast<size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const size_t s = size_t(i);
        combined[s] = 0.5f * onset[1][s] + 0.5f * onset[2][s] + onset[3][s];
        low[s] = onset[1][s] + onset[2][s];
    }
    std::vector<float> pooled;
    if (n >= 5) {
        for (std::int64_t j = 0; 4 * j < n - 4; ++j) {
            const size_t s = size_t(4 * j);
            pooled.push_back(std::max({0.0f, combined[s], combined[s + 1], combined[s + 2], combined[s + 3]}));
        }
    }
    if (isCancelled())
        return std::nullopt;

    Details details;
    const double frameDuration = 4.0 * hopDuration;

    // Ratio test: 4/3 and 3/4 of the hint.
    double tempo = refineTempo(pooled, hint, frameDuration);
    const float hintScore = phaseScore(pooled, 4.0, tempo, frameDuration).best;
    for (const double ratio : {4.0 / 3.0, 3.0 / 4.0}) {
        const double candidate = roundTwoDecimals(hint * ratio);
        if (!(candidate > 40.0 && candidate < 400.0))
            continue;
        const double refined = refineTempo(pooled, candidate, frameDuration);
        if (!(hintScore > 0.0f))
            continue;
        const double q = double(phaseScore(pooled, 4.0, refined, frameDuration).best) / double(hintScore);
        details.tempoRatioScore = std::max(details.tempoRatioScore, q);
        if (q > 1.25)
            tempo = refined;
    }

    // Half-tempo test for slow tempos.
    if (tempo < 90.0) {
        const double phase = phaseScore(pooled, 4.0, tempo, frameDuration).phase;
        const std::int64_t r = std::max<std::int64_t>(std::int64_t(0.008 / hopDuration), 2);
        const double period = 60.0 / tempo / hopDuration;
        double on = 0.0, off = 0.0;
        for (double p = phase; p + period < double(n - r - 1); p += period) {
            on += windowPeak(low, p, r);
            off += windowPeak(low, p + period / 2.0, r);
        }
        if (on > 0.0) {
            details.halfRatio = off / on;
            if (details.halfRatio > 0.5 || (tempo < 80.0 && details.halfRatio > 0.15)) {
                tempo = refineTempo(pooled, 2.0 * tempo, frameDuration);
                details.octave = 2.0;
            }
        }
    }
    if (isCancelled())
        return std::nullopt;

    // Final phase.
    const PhaseScore finalPhase = phaseScore(pooled, 4.0, tempo, frameDuration);
    const double period = 60.0 / tempo / hopDuration;

    // Beat anchors on the strongest low onset near each predicted beat.
    std::vector<Anchor> anchors;
    {
        const std::int64_t w = std::max<std::int64_t>(std::int64_t(0.03 / hopDuration), 3);
        double k = 0.0;
        for (double p = finalPhase.phase; p < double(n - w - 2); p += period, k += 1.0) {
            const std::int64_t pt = std::int64_t(p);
            const std::int64_t lo = std::max<std::int64_t>(pt - w, 1);
            const std::int64_t hi = std::min<std::int64_t>(pt + w, n - 2);
            if (lo > hi)
                continue;
            const auto j = std::int64_t(std::max_element(low.begin() + lo, low.begin() + hi + 1) - low.begin());
            if (!(low[size_t(j)] > 1.5f))
                continue;
            const double y0 = low[size_t(j - 1)], y1 = low[size_t(j)], y2 = low[size_t(j + 1)];
            const double d = y0 - 2.0 * y1 + y2;
            const double delta = std::abs(d) <= 1e-9 ? 0.0 : std::clamp((y0 - y2) * 0.5 / d, -0.5, 0.5);
            anchors.push_back({k, double(j) + delta, y1});
        }
    }

    // Robust weighted line fit through the anchors.
    double first = finalPhase.phase;
    double slope = period;
    double fittedTempo = tempo;
    if (anchors.size() >= 16) {
        std::vector<Anchor> current = anchors;
        for (int pass = 0; pass < 4; ++pass) {
            double weight = 0.0, sumK = 0.0, sumY = 0.0;
            for (const Anchor& a : current) {
                weight += a.w;
                sumK += a.w * a.k;
                sumY += a.w * a.y;
            }
            const double kMean = sumK / weight, yMean = sumY / weight;
            double skk = 0.0, sky = 0.0;
            for (const Anchor& a : current) {
                skk += a.w * (a.k - kMean) * (a.k - kMean);
                sky += a.w * (a.k - kMean) * (a.y - yMean);
            }
            if (!(skk > 0.0))
                break;
            const double s = sky / skk;
            if (!(std::abs(s / slope - 1.0) < 0.01))
                break;
            slope = s;
            first = yMean - s * kMean;
            std::vector<double> residuals;
            residuals.reserve(current.size());
            for (const Anchor& a : current)
                residuals.push_back(std::abs(a.y - first - slope * a.k));
            const double tolerance = std::max(0.004 / hopDuration, 2.5 * upperMedian(std::move(residuals)));
            std::vector<Anchor> kept = inliers(current, first, slope, tolerance);
            if (kept.size() < 16)
                break;
            current = std::move(kept);
        }
        anchors = std::move(current);
        fittedTempo = 60.0 / (hopDuration * slope);
    }

    // Move the grid onto the attack of the kick (150–400 Hz envelope).
    const std::int64_t w1 = std::int64_t(0.06 / hopDuration);
    const std::int64_t w2 = std::int64_t(0.08 / hopDuration);
    std::vector<double> profile(size_t(w1 + w2), 0.0);
    std::int64_t counted = 0;
    for (double p = first; p < double(n - w2 - 1); p += slope) {
        const std::int64_t i0 = roundHalfAway(p) - w1;
        if (i0 < 0)
            continue;
        for (std::int64_t j = 0; j < w1 + w2; ++j)
            profile[size_t(j)] += envelope[2][size_t(i0 + j)];
        ++counted;
    }
    double offset = 0.0;
    if (counted >= 8) {
        const std::int64_t w3 = std::int64_t(0.04 / hopDuration);
        const std::int64_t peakEnd = std::min(w1 + w3, w1 + w2);
        if (w1 < peakEnd) {
            const double peak = *std::max_element(profile.begin() + w1, profile.begin() + peakEnd);
            const double base = w1 > 0 ? *std::min_element(profile.begin(), profile.begin() + w1) : 0.0;
            const double rise = peak - base;
            if (rise > 0.0) {
                const std::int64_t w = std::int64_t(0.03 / hopDuration);
                std::int64_t steepest = w1;
                double steepestRise = -INFINITY;
                for (std::int64_t j = std::max<std::int64_t>(w1 - w, 2); j < std::min(w1 + w, w1 + w2); ++j) {
                    const double d = profile[size_t(j)] - profile[size_t(j - 2)];
                    if (d > steepestRise) {
                        steepestRise = d;
                        steepest = j;
                    }
                }
                const double threshold = base + 0.2 * rise;
                std::int64_t attack = 1;
                for (std::int64_t j = steepest; j >= 2; --j) {
                    if (profile[size_t(j - 1)] <= threshold) {
                        attack = j;
                        break;
                    }
                }
                offset = double(attack - w1);
            }
        }
    }
    double aligned = first + offset;

    // Timing score against the fitted line (before alignment).
    double medianError = 1.0;
    if (!anchors.empty()) {
        std::vector<double> errors;
        errors.reserve(anchors.size());
        for (const Anchor& a : anchors)
            errors.push_back(std::abs(a.y - first - slope * a.k) * hopDuration);
        medianError = upperMedian(std::move(errors));
    }
    const double timing = std::exp(-(medianError / 0.014) * (medianError / 0.014));

    // Off-beat test: kicks between the beats and hats on them mean the grid sits half a beat off.
    if (counted >= 8) {
        const std::int64_t r = std::max<std::int64_t>(std::int64_t(0.006 / hopDuration), 2);
        double kickOn = 0.0, kickOff = 0.0, airOn = 0.0, airOff = 0.0;
        for (double b = aligned; b + slope < double(n - r - 1); b += slope) {
            const double o = b + slope / 2.0;
            kickOn += double(windowPeak(onset[0], b, r)) + double(windowPeak(onset[1], b, r));
            kickOff += double(windowPeak(onset[0], o, r)) + double(windowPeak(onset[1], o, r));
            airOn += windowPeak(onset[4], b, r);
            airOff += windowPeak(onset[4], o, r);
        }
        details.offbeatKickRatio = kickOn == 0.0 ? 0.0 : kickOff / kickOn;
        details.offbeatAirRatio = airOff == 0.0 ? 0.0 : airOn / airOff;
        if (details.offbeatKickRatio > 1.5 && details.offbeatAirRatio > 1.3) {
            aligned += slope / 2.0;
            details.offbeatShift = true;
        }
    }

    // Start of the grid within the first beat.
    double phase0 = std::fmod(aligned, slope);
    if (phase0 < 0.0)
        phase0 += slope;

    // Per-beat band energies and kick values.
    struct BeatFeatures {
        std::array<double, bandCount> band;
        float kick0, kick1;
    };
    std::vector<BeatFeatures> beats;
    {
        const std::int64_t r2 = std::max<std::int64_t>(std::int64_t(0.006 / hopDuration), 2);
        for (double s = phase0, e = s + slope; e < double(n - 1); s = e, e += slope) {
            const std::int64_t i0 = std::int64_t(s), i1 = std::int64_t(e);
            BeatFeatures f{};
            for (int c = 0; c < bandCount; ++c) {
                float total = 0.0f;
                for (std::int64_t i = i0; i < i1; ++i)
                    total += energy[c][size_t(i)];
                f.band[c] = std::log(double(total) / double(std::max<std::int64_t>(i1 - i0, 1)) + 1e-10);
            }
            f.kick0 = windowPeak(onset[0], s, r2);
            f.kick1 = windowPeak(onset[1], s, r2);
            beats.push_back(f);
        }
    }

    // Downbeat: the bar slot where the sound changes most, helped by the kick and the first clear kick.
    std::array<double, 4> noveltySums{}, kickSums{};
    std::array<std::int64_t, 4> noveltyCounts{}, kickCounts{};
    for (size_t i = 0; i < beats.size(); ++i) {
        const size_t slot = i % 4;
        if (i >= 1) {
            double novelty = 0.0;
            for (int c = 0; c < bandCount; ++c)
                novelty += std::abs(beats[i].band[c] - beats[i - 1].band[c]);
            noveltySums[slot] += novelty;
            ++noveltyCounts[slot];
        }
        kickSums[slot] += beats[i].kick1;
        ++kickCounts[slot];
    }
    const auto zN = slotZScores(noveltySums, noveltyCounts);
    const auto zK = slotZScores(kickSums, kickCounts);
    for (size_t slot = 0; slot < 4; ++slot)
        details.downbeatScores[slot] = zN[slot] + 0.3 * zK[slot];
    if (!beats.empty()) {
        std::vector<float> kicks;
        kicks.reserve(beats.size());
        for (const auto& b : beats)
            kicks.push_back(b.kick0);
        const float m = upperMedian(std::move(kicks));
        if (m > 0.0f) {
            for (size_t i = 0; i < beats.size(); ++i) {
                if (beats[i].kick0 > 0.5f * m) {
                    details.firstKickSlot = std::int64_t(i % 4);
                    details.downbeatScores[i % 4] += 1.5;
                    break;
                }
            }
        }
    }
    size_t downbeatSlot = 0;
    for (size_t slot = 1; slot < 4; ++slot) {
        if (details.downbeatScores[slot] > details.downbeatScores[downbeatSlot])
            downbeatSlot = slot;
    }
    double second = -INFINITY;
    for (size_t slot = 0; slot < 4; ++slot) {
        if (slot != downbeatSlot)
            second = std::max(second, details.downbeatScores[slot]);
    }
    details.result.downbeatConfidence = std::clamp((details.downbeatScores[downbeatSlot] - second) * 0.5, 0.0, 1.0);

    // Grid confidence.
    const double contrast = finalPhase.mean <= 0.0f
                                ? 0.0
                                : std::clamp((double(finalPhase.best / finalPhase.mean) - 1.0) / 1.5, 0.0, 1.0);
    const double expected = std::max(double(n) / slope, 1.0);
    const double coverage = std::min(double(anchors.size()) / expected, 1.0);
    details.result.confidence = timing * contrast * coverage;

    // Result.
    details.result.bpm = fittedTempo;
    details.result.firstBeat =
        std::fmod(hopDuration * (phase0 + slope * double(downbeatSlot)), 60.0 / fittedTempo * 4.0);
    return details;
}

template <BlockSource Source>
std::optional<Details> detect(std::int64_t frameCount, double sampleRate, double hint, Source&& source,
                              const std::atomic<bool>* cancelled) {
    if (!usableHint(hint))
        return std::nullopt;
    const auto onsets = measure(frameCount, sampleRate, std::forward<Source>(source), cancelled);
    return onsets ? fit(*onsets, hint, cancelled) : std::nullopt;
}

// The mono mix of a deck track's 16-bit stereo, on the float scale.
auto trackAudioSource(std::span<const std::int16_t> interleaved) {
    return [interleaved](std::int64_t start, std::span<float> out) {
        const std::int16_t* frame = interleaved.data() + 2 * start;
        for (size_t i = 0; i < out.size(); ++i, frame += 2)
            out[i] = (float(frame[0]) + float(frame[1])) * 1.7125987e-5f;
    };
}

}  // namespace

std::optional<Onsets> onsetsInTrackAudio(std::span<const std::int16_t> interleaved, std::int64_t frameCount,
                                         double sampleRate, const std::atomic<bool>* cancelled) {
    frameCount = std::min<std::int64_t>(frameCount, std::int64_t(interleaved.size() / 2));
    return measure(frameCount, sampleRate, trackAudioSource(interleaved), cancelled);
}

std::optional<Details> detectInOnsets(const Onsets& onsets, double tempoHint, const std::atomic<bool>* cancelled) {
    return fit(onsets, tempoHint, cancelled);
}

std::optional<Details> detectInTrackAudio(std::span<const std::int16_t> interleaved, std::int64_t frameCount,
                                          double sampleRate, double tempoHint, const std::atomic<bool>* cancelled) {
    frameCount = std::min<std::int64_t>(frameCount, std::int64_t(interleaved.size() / 2));
    return detect(frameCount, sampleRate, tempoHint, trackAudioSource(interleaved), cancelled);
}

std::optional<Details> detectInChannels(std::int64_t frameCount, std::span<const std::span<const float>> channels,
                                        double sampleRate, double tempoHint) {
    if (channels.empty())
        return std::nullopt;
    for (const auto& channel : channels)
        frameCount = std::min<std::int64_t>(frameCount, std::int64_t(channel.size()));
    const auto source = [channels](std::int64_t start, std::span<float> out) { mixDown(channels, start, out); };
    return detect(frameCount, sampleRate, tempoHint, source, nullptr);
}

std::optional<Result> detectInFile(const QString& path, double tempoHint, const std::atomic<bool>* cancelled) {
    const auto isCancelled = [cancelled] { return cancelled && cancelled->load(std::memory_order_acquire); };
    auto opened = AudioFileDecoder::open(path);
    if (!opened)
        return std::nullopt;
    AudioFileDecoder& reader = **opened;
    const double rate = reader.sampleRate();
    const int channels = reader.channelCount();
    if (!std::isfinite(rate) || rate <= 0 || channels < 1)
        return std::nullopt;
    const std::int64_t limit = std::int64_t(rate * 150.0);
    std::vector<float> mono;
    mono.reserve(size_t(reader.frameLength() > 0 ? std::min(limit, reader.frameLength()) : limit));
    std::vector<float> block(size_t(blockFrames) * size_t(channels));
    while (std::int64_t(mono.size()) < limit) {
        if (isCancelled())
            return std::nullopt;
        const std::int64_t want = std::min<std::int64_t>(blockFrames, limit - std::int64_t(mono.size()));
        const auto read = reader.read(std::span<float>(block.data(), size_t(want) * size_t(channels)));
        if (!read || *read <= 0)
            break;
        for (std::int64_t i = 0; i < *read; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += block[size_t(i * channels + c)];
            mono.push_back(sum / float(channels));
        }
    }
    if (isCancelled())
        return std::nullopt;
    const std::span<const float> channel(mono);
    const auto details = detectInChannels(std::int64_t(mono.size()), std::span<const std::span<const float>>(&channel, 1),
                                          rate, tempoHint);
    if (!details)
        return std::nullopt;
    return details->result;
}

void mixDown(std::span<const std::span<const float>> channels, std::int64_t start, std::span<float> out) {
    if (channels.size() == 1) {
        std::copy_n(channels[0].data() + start, out.size(), out.begin());
        return;
    }
    const float count = float(channels.size());
    for (size_t i = 0; i < out.size(); ++i) {
        float sum = 0.0f;
        for (const auto& channel : channels)
            sum += channel[size_t(start) + i];
        out[i] = sum / count;
    }
}

PhaseScore phaseScore(std::span<const float> pooled, double factor, double tempo, double frameDuration) {
    const double period = 60.0 / tempo / frameDuration;
    if (!(period > 0.0))
        return {0.0, -1.0f, 0.0f};
    const double last = double(pooled.size()) - 1.0;
    PhaseScore result;
    double bestPhase = 0.0;
    float sumOfAverages = 0.0f;
    std::int64_t phases = 0;
    for (double phi = 0.0; phi < period; phi += 1.0, ++phases) {
        float total = 0.0f;
        std::int64_t count = 0;
        for (double t = phi; t < last; t = phi + double(count) * period) {
            const auto i = size_t(t);
            const float f = float(t - double(i));
            total += (1.0f - f) * pooled[i] + f * pooled[i + 1];
            ++count;
        }
        const float average = count > 0 ? total / float(count) : 0.0f;
        sumOfAverages += average;
        if (average > result.best) {
            result.best = average;
            bestPhase = phi;
        }
    }
    result.phase = bestPhase * factor;
    result.mean = phases > 0 ? sumOfAverages / float(phases) : 0.0f;
    return result;
}

double refineTempo(std::span<const float> pooled, double tempo, double frameDuration) {
    const float base = phaseScore(pooled, 4.0, tempo, frameDuration).best;
    float bestScore = base;
    double bestTempo = tempo;
    const auto consider = [&](double c) {
        const double candidate = roundTwoDecimals(c);
        if (!(candidate > 40.0) || candidate == bestTempo || candidate == tempo)
            return;
        const float score = phaseScore(pooled, 4.0, candidate, frameDuration).best;
        if (score > bestScore) {
            bestScore = score;
            bestTempo = candidate;
        }
    };
    for (double c = tempo - 1.5; c <= tempo + 1.5; c += 0.1)
        consider(c);
    const double coarse = bestTempo;
    for (double c = coarse - 0.12; c <= coarse + 0.12; c += 0.01)
        consider(c);
    return double(base) * 1.03 < double(bestScore) ? bestTempo : tempo;
}

float windowPeak(std::span<const float> values, double position, std::int64_t radius) {
    const std::int64_t n = std::int64_t(values.size());
    const std::int64_t i = roundHalfAway(position);
    const std::int64_t lo = std::max<std::int64_t>(i - radius, 0);
    const std::int64_t hi = std::min<std::int64_t>(i + radius, n - 1);
    float peak = 0.0f;
    for (std::int64_t j = lo; j <= hi; ++j)
        peak = std::max(peak, values[size_t(j)]);
    return peak;
}

std::vector<Anchor> inliers(std::span<const Anchor> anchors, double first, double slope, double tolerance) {
    std::vector<Anchor> kept;
    for (const Anchor& a : anchors) {
        if (std::abs(a.y - first - slope * a.k) <= tolerance)
            kept.push_back(a);
    }
    return kept;
}

std::array<double, 4> slotZScores(const std::array<double, 4>& sums, const std::array<std::int64_t, 4>& counts) {
    std::array<double, 4> means{};
    for (size_t s = 0; s < 4; ++s)
        means[s] = counts[s] == 0 ? 0.0 : sums[s] / double(counts[s]);
    const double m = (means[0] + means[1] + means[2] + means[3]) / 4.0;
    double variance = 0.0;
    for (const double v : means)
        variance += (v - m) * (v - m);
    const double sd = std::sqrt(variance / 4.0);
    std::array<double, 4> z{};
    if (sd <= 1e-12)
        return z;
    for (size_t s = 0; s < 4; ++s)
        z[s] = (means[s] - m) / sd;
    return z;
}

}  // namespace marovelle::BeatGrid
