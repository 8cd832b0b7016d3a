#include "audio/core/WSOLAStretcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace marovelle {

namespace {

int scaled(double sampleRate, double frames) { return static_cast<int>(sampleRate / 44100.0 * frames); }

constexpr double kTransientScore = 8.0;
constexpr double kTransientFloor = 0.002;
constexpr double kNaturalTolerance = 0.004;
constexpr double kPositionJump = 32;

double energy(const std::vector<float>& l, const std::vector<float>& r, int from, int count) {
    double sum = 0;
    for (int i = from; i < from + count; ++i)
        sum += double(l[i]) * l[i] + double(r[i]) * r[i];
    return sum / count;
}

} // namespace

std::optional<WSOLAStretcher::Economy> WSOLAStretcher::economyFromRaw(int raw) {
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return static_cast<Economy>(raw);
}

WSOLAStretcher::WSOLAStretcher(double sampleRate)
    : sequence(scaled(sampleRate, 1764)),
      overlap(scaled(sampleRate, 441)),
      seek(scaled(sampleRate, 1058)),
      inputCapacity(4 * sequence + 2 * seek),
      outputCapacity(2 * sequence + 8192),
      inputL(inputCapacity),
      inputR(inputCapacity),
      inputMono(inputCapacity),
      inputPosition(inputCapacity),
      outputL(outputCapacity),
      outputR(outputCapacity),
      outputPosition(outputCapacity),
      midL(overlap),
      midR(overlap),
      midMono(overlap),
      reference(overlap),
      window(overlap) {
    for (int i = 0; i < overlap; ++i)
        window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (overlap - 1)));
}

int WSOLAStretcher::requiredInput() const {
    const int advance = static_cast<int>(std::ceil(ratio * hop()));
    return static_cast<int>(std::ceil(analysisOffset)) + seek / 2 + std::max(advance, sequence) + 2;
}

int WSOLAStretcher::inputWanted() const {
    return std::max(std::min(requiredInput(), inputCapacity) - inputCount, 0);
}

void WSOLAStretcher::commitInput(int frames) {
    frames = std::clamp(frames, 0, inputCapacity - inputCount);
    for (int i = inputCount; i < inputCount + frames; ++i)
        inputMono[i] = (inputL[i] + inputR[i]) * 0.5f;
    inputCount += frames;
}

void WSOLAStretcher::reset() {
    inputCount = 0;
    hasMid = false;
    outputStart = outputEnd = 0;
    analysisOffset = 0;
    naturalOffset = 0;
}

int WSOLAStretcher::windowLow() const {
    return std::max(static_cast<int>(analysisOffset) - seek / 2, 0);
}

int WSOLAStretcher::windowHigh() const {
    return std::min(static_cast<int>(analysisOffset) + seek / 2, inputCount - sequence);
}

float WSOLAStretcher::score(int position) const {
    const float* x = inputMono.data() + position;
    float correlation = 0;
    float power = 0;
    for (int k = 0; k < overlap; ++k) {
        correlation += reference[k] * x[k];
        power += x[k] * x[k];
    }
    return correlation / std::sqrt(power + 1e-9f);
}

std::optional<int> WSOLAStretcher::findTransient(int lo, int hi) const {
    const int width = overlap > 63 ? overlap / 2 : 32;
    const int step = std::max(width / 4, 1);
    const int stop = std::min(hi + sequence, inputCount - width);
    std::optional<int> found;
    double best = 0;
    for (int p = std::max(lo, overlap); p < stop; p += step) {
        const double before = energy(inputL, inputR, p - overlap, overlap);
        const double after = energy(inputL, inputR, p, width);
        const double ratioScore = after / (before + 1e-6);
        if (ratioScore >= kTransientScore && ratioScore > best && after > kTransientFloor) {
            best = ratioScore;
            found = p;
        }
    }
    return found;
}

int WSOLAStretcher::searchOffset(int step, bool finePass, int lowerBound) {
    for (int k = 0; k < overlap; ++k)
        reference[k] = midMono[k] * window[k];
    const int start = std::max(static_cast<int>(analysisOffset) - seek / 2, lowerBound);
    const int end = windowHigh();

    int best = start;
    float bestScore = std::numeric_limits<float>::lowest();
    for (int p = start; p <= end; p += step) {
        const float s = score(p);
        if (s > bestScore) {
            bestScore = s;
            best = p;
        }
    }
    if (finePass) {
        const int centre = best;
        for (int p = std::max(centre - step + 1, start); p <= std::min(centre + step - 1, end); ++p) {
            if (p == centre)
                continue;
            const float s = score(p);
            if (s > bestScore) {
                bestScore = s;
                best = p;
            }
        }
    }
    // Prefer the seamless continuation when it is practically as good: fewer repeats and skips.
    if (naturalOffset >= start && naturalOffset <= end && naturalOffset != best) {
        if (score(naturalOffset) >= bestScore - kNaturalTolerance * std::abs(bestScore))
            best = naturalOffset;
    }
    return best;
}

int WSOLAStretcher::chooseOffset() {
    const int lo = windowLow();
    const int hi = windowHigh();
    switch (economy) {
    case Economy::full: {
        int lowerBound = 0;
        if (const auto transient = findTransient(lo, hi)) {
            const int width = overlap > 63 ? overlap / 2 : 32;
            const int t = *transient;
            if (t >= static_cast<int>(analysisOffset) - width) {
                // Put the onset where the ideal stretched timeline has it, not inside a cross-fade.
                const double placed = std::round(t - (t - analysisOffset) / std::max(ratio, 0.02));
                return std::clamp(static_cast<int>(placed), lo, std::max(hi, lo));
            }
            lowerBound = std::min(t + width, hi);  // never repeat an onset already played
        }
        return searchOffset(4, true, lowerBound);
    }
    case Economy::coarse:
        return searchOffset(12, false, 0);
    case Economy::natural:
        return std::clamp(naturalOffset, lo, std::max(hi, lo));
    }
    return lo;
}

bool WSOLAStretcher::produceSegment() {
    if (inputCount < requiredInput())
        return false;
    const int segmentHop = hop();
    if (outputCapacity < outputEnd + segmentHop) {
        const int unread = outputEnd - outputStart;
        if (outputCapacity < unread + segmentHop)
            return false;
        std::memmove(outputL.data(), outputL.data() + outputStart, sizeof(float) * unread);
        std::memmove(outputR.data(), outputR.data() + outputStart, sizeof(float) * unread);
        std::memmove(outputPosition.data(), outputPosition.data() + outputStart, sizeof(double) * unread);
        outputStart = 0;
        outputEnd = unread;
    }

    int offset;
    if (!hasMid) {
        offset = 0;
        std::copy_n(inputL.begin(), overlap, midL.begin());
        std::copy_n(inputR.begin(), overlap, midR.begin());
        std::copy_n(inputMono.begin(), overlap, midMono.begin());
    } else if (std::abs(ratio - 1) < 1e-9) {
        offset = static_cast<int>(std::lround(analysisOffset));
    } else {
        offset = chooseOffset();
    }
    // The segment must lie inside the buffered input whatever the window arithmetic gave.
    offset = std::clamp(offset, 0, inputCount - sequence);

    float* outL = outputL.data() + outputEnd;
    float* outR = outputR.data() + outputEnd;
    for (int i = 0; i < overlap; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(overlap);
        outL[i] = midL[i] + w * (inputL[offset + i] - midL[i]);
        outR[i] = midR[i] + w * (inputR[offset + i] - midR[i]);
    }
    const int body = sequence - 2 * overlap;
    std::copy_n(inputL.begin() + offset + overlap, body, outL + overlap);
    std::copy_n(inputR.begin() + offset + overlap, body, outR + overlap);

    // Positions follow the ideal timeline, not the searched start; a jump (loop, seek) stays a step.
    double* outPosition = outputPosition.data() + outputEnd;
    for (int i = 0; i < segmentHop; ++i) {
        const double p = analysisOffset + ratio * i;
        const int k = std::clamp(static_cast<int>(p), 0, inputCount - 2);
        const double a = inputPosition[k];
        const double d = inputPosition[k + 1] - a;
        outPosition[i] = std::abs(d) < kPositionJump ? a + (p - k) * d : a;
    }
    outputEnd += segmentHop;

    std::copy_n(inputL.begin() + offset + segmentHop, overlap, midL.begin());
    std::copy_n(inputR.begin() + offset + segmentHop, overlap, midR.begin());
    std::copy_n(inputMono.begin() + offset + segmentHop, overlap, midMono.begin());
    hasMid = true;

    // Keep seek/2 frames of history before the ideal position, drop the rest.
    const double advanced = analysisOffset + ratio * segmentHop;
    const int drop = std::min(std::max(static_cast<int>(advanced) - seek / 2, 0), inputCount);
    analysisOffset = advanced - drop;
    naturalOffset = offset + segmentHop - drop;
    const int kept = inputCount - drop;
    std::memmove(inputL.data(), inputL.data() + drop, sizeof(float) * kept);
    std::memmove(inputR.data(), inputR.data() + drop, sizeof(float) * kept);
    std::memmove(inputMono.data(), inputMono.data() + drop, sizeof(float) * kept);
    std::memmove(inputPosition.data(), inputPosition.data() + drop, sizeof(double) * kept);
    inputCount = kept;
    return true;
}

std::size_t WSOLAStretcher::drain(std::span<float> left, std::span<float> right, std::span<double> positions) {
    const std::size_t room = std::min({left.size(), right.size(), positions.size()});
    const std::size_t count = std::min(room, static_cast<std::size_t>(outputEnd - outputStart));
    std::copy_n(outputL.begin() + outputStart, count, left.begin());
    std::copy_n(outputR.begin() + outputStart, count, right.begin());
    std::copy_n(outputPosition.begin() + outputStart, count, positions.begin());
    outputStart += static_cast<int>(count);
    if (outputStart == outputEnd)
        outputStart = outputEnd = 0;
    return count;
}

} // namespace marovelle
