#include "audio/core/DeckCore.h"

#include "audio/core/HostTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace marovelle {

namespace {

constexpr float kSampleFactor = 3.4251974e-5f;  // a little above 1 / 32768, matching the decoder's scale
constexpr float kHalfPi = 3.1415925f * 0.5f;
constexpr float kTwoPi = 6.283185f;

double smoothing(double seconds, double rate) { return 1 - std::exp(-1 / (seconds * rate)); }

float catmullRom(float ym1, float y0, float y1, float y2, float t) {
    const float c1 = (y1 - ym1) * 0.5f;
    const float c3 = (y2 - y0) * 0.5f + 2 * (y0 - y1) + c1;
    const float c2 = -(y0 - y1 + c1 + c3);
    return y0 + t * (c1 + t * (c2 + t * c3));
}

} // namespace

DeckCore::DeckCore(double rate, std::shared_ptr<RenderTiming> renderTiming, std::optional<bool> adapts)
    : sampleRate(rate),
      timing(std::move(renderTiming)),
      runGainStep(static_cast<float>(1 / (0.004 * rate))),
      velocitySmoothing(smoothing(0.006, rate)),
      stepSmoothing(smoothing(0.006, rate)),
      scratchSmoothing(smoothing(0.004, rate)),
      stemSmoothing(static_cast<float>(smoothing(0.008, 44100))),
      previewLength(static_cast<std::int64_t>(0.05 * rate)),
      stretcher(rate),
      adaptsToLoad(adapts.value_or(timing != nullptr)),
      fadeL(kSegment),
      fadeR(kSegment),
      fadePositions(kSegment),
      captureL(kSegment),
      captureR(kSegment),
      workL(kChunk),
      workR(kChunk),
      effectL(kChunk),
      effectR(kChunk),
      workPositions(kChunk),
      eqLeft(rate),
      eqRight(rate),
      filterLeft(rate),
      filterRight(rate),
      beatEffects(rate),
      mainAmbience(rate),
      cueAmbience(rate) {
    parameters.readInto(controls);
}

// MARK: render block

void DeckCore::renderBlock(float* left, float* right, int frames, std::uint64_t hostTime) {
    const std::uint64_t t0 = hostTimeNow();
    parameters.readInto(controls);
    applyEffectUpdates();
    applyCommands();
    if (left && frames > 0) {
        if (!right)
            right = left;
        for (int offset = 0; offset < frames;) {
            const int chunk = std::min(frames - offset, kChunk);
            std::uint64_t chunkTime = 0;
            if (hostTime != 0)
                chunkTime = offset == 0 ? hostTime
                                        : hostTime + static_cast<std::uint64_t>((offset / sampleRate) / kHostTickSeconds);
            render(chunk, left + offset, right + offset, chunkTime);
            offset += chunk;
        }
    }
    const double elapsed = static_cast<double>(hostTimeNow() - t0) * kHostTickSeconds;
    const double budget = frames > 0 ? frames / sampleRate : 0.0;
    if (timing) {
        RenderTiming::raise(timing->worstBits, elapsed);
        RenderTiming::raise(timing->watchBits, elapsed);
        if (budget > 0 && elapsed > 0.5 * budget)
            timing->strainCount.fetch_add(1, std::memory_order_relaxed);
        timing->budgetBits.store(std::bit_cast<std::uint64_t>(budget), std::memory_order_release);
    }
    if (budget > 0 && adaptsToLoad)
        adaptToLoad(elapsed, budget);
}

void DeckCore::adaptToLoad(double elapsed, double budget) {
    loadPeak = std::max(loadPeak, elapsed / budget);
    if (++loadCount < 48)
        return;
    const double peak = loadPeak;
    loadPeak = 0;
    loadCount = 0;
    if (peak > 0.75) {
        calmWindows = 0;
        economy = 2;
    } else if (peak > 0.5) {
        calmWindows = 0;
        economy = std::max<std::int64_t>(economy, 1);
    } else if (peak < 0.3) {
        if (++calmWindows > 3 && economy >= 1) {
            calmWindows = 0;
            economy -= 1;
        }
    } else {
        calmWindows = 0;
    }
    stretcher.economy = economy == 2   ? WSOLAStretcher::Economy::natural
                        : economy == 1 ? WSOLAStretcher::Economy::coarse
                                       : WSOLAStretcher::Economy::full;
    if (timing)
        RenderTiming::raise(timing->economyBits, economy);
}

// MARK: effect settings and commands

void DeckCore::applyEffectUpdates() {
    const std::uint64_t generation = effectGeneration.load(std::memory_order_acquire);
    if (generation != lastEffectGeneration) {
        lastEffectGeneration = generation;
        mainAmbience.kill();
        // The cue ambience only runs while routed; a kill it never processes would keep the deck
        // out of its idle path for good.
        if (cueWasRouted)
            cueAmbience.kill();
        else
            cueAmbience.reset();
        effects.kind = BeatEffects::Kind::none;
        effects.depth = 0;
        effects.echoEnabled = false;
        effects.echoOut = false;
        effects.echoAmount = 0;
        effects.reverbAmount = 0;
        effects.tails = false;
    }
    for (int i = 0; i < kEffectCapacity; ++i) {
        auto update = effectUpdates.pop();
        if (!update)
            break;
        if (update->generation == generation)
            effects = *update;
    }
}

void DeckCore::applyCommands() {
    const int limit = economy == 0 ? 2 : 1;
    int applied = 0;
    for (;;) {
        const auto next = commands.peek();
        if (!next)
            return;
        const bool moves = next->movesPlayhead();
        if (moves && applied >= limit)
            return;  // stays queued, and so does everything behind it
        const auto command = commands.pop();
        if (moves)
            ++applied;
        apply(*command);
        appliedSerial = command->serial;
    }
}

void DeckCore::declick() {
    if (runGain > 0)
        captureSegment();
}

void DeckCore::restartReading() {
    stretchActive = wantsStretch();
    stretcher.reset();
    clock = head;
}

void DeckCore::resetEffects() {
    mainAmbience.reset();
    cueAmbience.reset();
    beatEffects.restart(BeatEffects::Kind::none);
    beatEffects.wet = 0;
    beatEffects.activeKind = BeatEffects::Kind::none;
}

void DeckCore::apply(const DeckCommand& c) {
    using Kind = DeckCommand::Kind;
    // A position that is not a number would leave the playhead unusable for good.
    const bool finiteValue = std::isfinite(c.value);
    switch (c.kind) {
    case Kind::load:
        resetEffects();
        stems = nullptr;
        stemFrames = 0;
        stemGains = stemTargets = {1, 1, 1, 1};
        samples = c.samples;
        decodedPointer = c.decoded;
        completePointer = c.complete;
        trackRate = c.trackRate > 0 ? c.trackRate : sampleRate;
        stemSmoothing = static_cast<float>(smoothing(0.008, trackRate));
        head = finiteValue ? trackRate * c.value : 0.0;
        running = false;
        runGain = 0;
        decodeGain = 1;
        velocity = 1;
        smoothedStep = 0;
        loopOn = false;
        slipOn = false;
        wrapRemaining = fadeRemaining = previewRemaining = 0;
        stretcher.reset();
        stretchActive = false;
        clock = head;
        break;
    case Kind::unload:
        resetEffects();
        running = false;
        runGain = 0;
        loopOn = slipOn = false;
        fadeRemaining = previewRemaining = 0;
        samples = nullptr;
        decodedPointer = nullptr;
        completePointer = nullptr;
        stems = nullptr;
        stemFrames = 0;
        break;
    case Kind::play:
        running = true;
        if (c.flag && finiteValue) {
            const double target = trackRate * c.value;
            if (std::abs(target - head) > 2) {
                declick();
                head = target;
                restartReading();
            }
        }
        break;
    case Kind::pause:
        running = false;
        break;
    case Kind::jump:
        if (!finiteValue)
            break;
        declick();
        if (!running)
            runGain = 0;
        head = trackRate * c.value;
        velocity = controls.velocity;
        wrapRemaining = 0;
        restartReading();
        break;
    case Kind::correctPhase: {
        if (!finiteValue)
            break;
        const double audible = stretchActive ? clock : head;
        declick();
        const double last = decodedPointer ? static_cast<double>(decodedPointer->load(std::memory_order_acquire) - 1) : 0.0;
        head = std::max(std::min(audible + trackRate * c.value, std::max(last, 0.0)), 0.0);
        wrapRemaining = 0;
        restartReading();
        break;
    }
    case Kind::setLoop:
        if (!finiteValue || !std::isfinite(c.value2))
            break;
        loopStart = trackRate * c.value;
        loopEnd = trackRate * c.value2;
        loopOn = loopStart + 16 < loopEnd;
        if (c.flag) {
            declick();
            if (!running)
                runGain = 0;
            head = loopStart;
            wrapRemaining = 0;
            restartReading();
        } else if (loopOn && head >= loopEnd) {
            head = loopStart + std::fmod(head - loopStart, loopEnd - loopStart);
        }
        break;
    case Kind::clearLoop:
        loopOn = false;
        break;
    case Kind::beginSlip:
        if (!slipOn) {
            slipOn = true;
            slipHead = head;
        }
        break;
    case Kind::endSlip:
        if (c.flag && slipOn) {
            declick();
            if (!running)
                runGain = 0;
            head = slipHead;
            velocity = controls.velocity;
            wrapRemaining = 0;
            restartReading();
        }
        slipOn = false;
        break;
    case Kind::preview:
        if (!finiteValue)
            break;
        previewHead = trackRate * c.value;
        previewRemaining = previewLength;
        break;
    case Kind::setStems:
        stems = c.stems;
        stemFrames = c.stems ? c.stemFrames : 0;
        stemGains = stemTargets = {1, 1, 1, 1};
        break;
    case Kind::stemMix:
        stemTargets = c.stemGains;
        if (!running && runGain == 0)
            stemGains = c.stemGains;
        break;
    }
}

// MARK: rendering one chunk

void DeckCore::publishSnapshot(double position, double speed, std::uint64_t hostTime) {
    DeckSnapshot s;
    s.position = position;
    s.speed = speed;
    s.hostTime = hostTime;
    s.serial = appliedSerial;
    s.running = running;
    s.ended = endedCount;
    s.slipPosition = slipHead / trackRate;
    s.stretching = stretchActive;
    s.economy = static_cast<std::uint8_t>(economy);
    snapshot.write(s);
}

void DeckCore::capture(int frames, const float* left, const float* right, std::uint64_t hostTime) {
    if (!b2bCapture.enabled.load(std::memory_order_acquire) || hostTime == 0 || sampleRate < 8000 ||
        sampleRate > 192000)
        return;
    const double t = secondsForHostTime(hostTime) + b2bCapture.delay.load();
    for (int i = 0; i < frames; ++i) {
        if (!b2bCapture.frames.push({t + i / sampleRate, left[i], right[i], sampleRate})) {
            b2bCapture.dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
}

void DeckCore::renderSilence(int frames, float* left, float* right, std::uint64_t hostTime) {
    std::fill_n(left, frames, 0.0f);
    if (right != left)
        std::fill_n(right, frames, 0.0f);
    if (controls.headphoneRouting > 0.5)
        for (int i = 0; i < frames; ++i)
            cueBus.write(0, 0, 0, 0);  // a full bus skips the frame
    capture(frames, left, right, hostTime);
}

void DeckCore::render(int f, float* L, float* R, std::uint64_t h) {
    const bool hasTrack = samples && decodedPointer && decodedPointer->load(std::memory_order_acquire) >= 5;
    if (!hasTrack) {
        renderSilence(f, L, R, h);
        publishSnapshot(head / trackRate, 0, h);
        return;
    }
    const double scratchingCell = controls.scratching;
    const bool playing = running || runGain > 0 || scratchingCell >= 0.5 || previewRemaining > 0 || fadeRemaining > 0;
    bool silentInput = false;
    if (!playing) {
        const bool ringing = effects.echoAmount != 0 || effects.reverbAmount != 0 || mainAmbience.isActive() ||
                             cueAmbience.isActive();
        if (!ringing) {
            renderSilence(f, L, R, h);
            gainCurrent = static_cast<float>(controls.gain);
            publishSnapshot(head / trackRate, 0, h);
            return;
        }
        silentInput = true;  // only the tails ring
    }

    float* wl = workL.data();
    float* wr = workR.data();
    double* wp = workPositions.data();

    // 1. Into or out of the stretcher, de-clicked while audible.
    const bool want = wantsStretch();
    if (want != stretchActive) {
        if (runGain > 0) {
            const bool wasStretching = stretchActive;
            captureSegment();
            if (wasStretching)
                head = fadePositions[kSegment - 1];
        }
        stretchActive = want;
        if (want) {
            stretcher.reset();
            clock = head;
        }
    }

    // 2. Fetch.
    double v = 0;
    if (silentInput) {
        std::fill_n(wl, f, 0.0f);
        std::fill_n(wr, f, 0.0f);
        std::fill_n(wp, f, head);
    } else {
        v = fetch(f, wl, wr, wp);
    }

    // 3. Start/stop ramp; a stop parks the playhead where the sound reached zero.
    const bool up = running || scratchingCell > 0.5;
    if (!(up && runGain == 1)) {
        bool parked = false;
        double parkedAt = head;
        for (int i = 0; i < f; ++i) {
            if (up) {
                runGain = std::min(runGain + runGainStep, 1.0f);
            } else if (runGain > 0) {
                runGain = std::max(runGain - runGainStep, 0.0f);
                if (runGain == 0) {
                    parked = true;
                    parkedAt = wp[i];
                }
            }
            wl[i] *= runGain;
            wr[i] *= runGain;
        }
        if (parked) {
            head = parkedAt;
            wrapRemaining = 0;
            if (stretchActive) {
                stretcher.reset();
                clock = parkedAt;
            }
        }
    }

    // 4. De-click: the captured segment fades out on a quarter cosine, the new audio in on a sine.
    for (int i = 0; i < f && fadeRemaining >= 1; ++i) {
        const float theta = (static_cast<float>(kSegment - fadeRemaining) / kSegment) * kHalfPi;
        const float s = std::sin(theta), c = std::cos(theta);
        wl[i] = s * wl[i] + c * fadeL[static_cast<std::size_t>(fadeRead)];
        wr[i] = s * wr[i] + c * fadeR[static_cast<std::size_t>(fadeRead)];
        ++fadeRead;
        --fadeRemaining;
    }

    // 5. Preview grain at normal speed, Hann windowed.
    if (previewRemaining >= 1 && samples) {
        const std::int64_t decoded = decodedPointer->load(std::memory_order_acquire);
        for (int i = 0; i < f && previewRemaining >= 1; ++i) {
            const std::int64_t k = previewLength - previewRemaining;
            const float w = 0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(k) / static_cast<float>(previewLength));
            float sl, sr;
            readSample(previewHead, decoded, sl, sr);
            wl[i] += w * sl;
            wr[i] += w * sr;
            previewHead += trackRate / sampleRate;
            --previewRemaining;
        }
    }

    // 6. EQ, 7. filter.
    const IsolatorEQ::Gains gains{IsolatorEQ::gain(controls.eqLow), IsolatorEQ::gain(controls.eqMid),
                                  IsolatorEQ::gain(controls.eqHigh)};
    eqLeft.process({wl, static_cast<std::size_t>(f)}, gains);
    eqRight.process({wr, static_cast<std::size_t>(f)}, gains);
    const double filterKnob = std::clamp(controls.filter, -1.0, 1.0);
    filterLeft.process({wl, static_cast<std::size_t>(f)}, filterKnob);
    filterRight.process({wr, static_cast<std::size_t>(f)}, filterKnob);

    // 8. Beat effects.
    const bool restart = effects.trigger != lastFXTrigger;
    lastFXTrigger = effects.trigger;
    std::optional<double> phase;
    if (effects.quantize)
        phase = (wp[0] / trackRate - effects.gridOffset) / std::max(effects.gridPeriod, 0.01);
    beatEffects.process({wl, static_cast<std::size_t>(f)}, {wr, static_cast<std::size_t>(f)}, effects.kind, restart,
                        phase, effects.depth, effects.period);

    // 9. Channel gain, ramped across the chunk; the work buffers keep the pre-fader signal.
    const float gainTarget = static_cast<float>(std::clamp(controls.gain, 0.0, 4.0));
    for (int i = 0; i < f; ++i) {
        const float g = gainCurrent + (gainTarget - gainCurrent) * static_cast<float>(i + 1) / static_cast<float>(f);
        effectL[static_cast<std::size_t>(i)] = wl[i] * g;
        effectR[static_cast<std::size_t>(i)] = wr[i] * g;
    }

    // 10., 11. Echo and room on the main signal, and the same on the cue and capture signal.
    mainAmbience.process(effectL.data(), effectR.data(), f, effects);
    const double routingCell = controls.headphoneRouting;
    const bool routed = routingCell > 0.5 || b2bCapture.enabled.load(std::memory_order_acquire);
    if (routed)
        cueAmbience.process(wl, wr, f, effects);
    else if (cueWasRouted)
        cueAmbience.reset();
    cueWasRouted = routed;

    // 12. Back-to-back capture of the pre-fader signal.
    capture(f, wl, wr, h);

    // 13. Tail flag.
    const bool routedToCue = routingCell > 0.5;
    effectTail.store(mainAmbience.hasTail || (routedToCue && cueAmbience.hasTail) ? 1.0 : 0.0);

    // 14. Output.
    const float m = static_cast<float>(std::clamp(controls.masterGain, 0.0, 1.0));
    const float hp = controls.headphone > 0.5 ? 1.0f : 0.0f;
    const bool mono = controls.monoOutput > 0.5;
    double energy = 0;
    if (L == R) {
        for (int i = 0; i < f; ++i) {
            const float r = static_cast<float>(i + 1) / static_cast<float>(f);
            const float mi = masterCurrent + (m - masterCurrent) * r;
            L[i] = (effectL[static_cast<std::size_t>(i)] + effectR[static_cast<std::size_t>(i)]) * 0.5f * mi;
            energy += double(L[i]) * L[i];
        }
    } else {
        for (int i = 0; i < f; ++i) {
            const float r = static_cast<float>(i + 1) / static_cast<float>(f);
            const float mi = masterCurrent + (m - masterCurrent) * r;
            float l = effectL[static_cast<std::size_t>(i)] * mi;
            float q = effectR[static_cast<std::size_t>(i)] * mi;
            if (mono)
                l = q = (l + q) * 0.5f;
            if (routedToCue) {
                const float ci = headphoneGain + (hp - headphoneGain) * r;
                cueBus.write(ci * wl[i], ci * wr[i], l, q);
            }
            L[i] = l;
            R[i] = q;
            energy += (double(l) * l + double(q) * q) * 0.5;
        }
    }

    // 15. State for the next chunk.
    gainCurrent = gainTarget;
    masterCurrent = m;
    headphoneGain = hp;
    level.raise(std::min(static_cast<float>(std::sqrt(energy / f) * 2.2), 1.0f));
    if (stretchActive)
        clock = wp[0] + v * f;

    // 16. Snapshot.
    const double speed = (running || scratchingCell > 0.5) ? v * sampleRate / trackRate : 0.0;
    publishSnapshot(wp[0] / trackRate, speed, h);
}

// MARK: playback reader

bool DeckCore::wantsStretch() const {
    const bool plain = std::abs(controls.velocity - 1) < 1e-9 && std::abs(velocity - 1) < 1e-5 &&
                       controls.scratching < 0.5;
    const bool gentleBend = std::abs(controls.bend) <= 0.15;
    if (!(plain && gentleBend && (running || runGain > 0)))
        return false;
    return controls.keylock > 0.5 || controls.keyShift != 0;
}

double DeckCore::fetch(int n, float* L, float* R, double* P) {
    const double tempo = std::max(controls.tempo, 0.02);
    const double bendFactor = std::max(controls.bend + 1, 0.02);
    const double shift = controls.keyShift;
    const double pitch = shift != 0 ? std::exp2(shift / 12) : 1.0;
    const double rate = tempo * bendFactor;
    const double rr = trackRate / sampleRate;
    if (!stretchActive)
        return varispeed(n, L, R, P, pitch * rate * rr);

    const bool keylock = controls.keylock > 0.5;
    stretcher.ratio = (keylock ? rate : 1.0) / pitch;
    const double inputStep = rr * (keylock ? pitch : rate * pitch);
    int written = 0;
    for (int segments = 0;;) {
        const int count = std::min(stretcher.outputEnd - stretcher.outputStart, n - written);
        const auto from = static_cast<std::size_t>(stretcher.outputStart);
        std::copy_n(stretcher.outputL.data() + from, count, L + written);
        std::copy_n(stretcher.outputR.data() + from, count, R + written);
        std::copy_n(stretcher.outputPosition.data() + from, count, P + written);
        stretcher.outputStart += count;
        written += count;
        if (stretcher.outputStart == stretcher.outputEnd)
            stretcher.outputStart = stretcher.outputEnd = 0;
        if (written == n)
            return inputStep * stretcher.ratio;
        if (segments >= 65)
            break;
        const int need = std::min(stretcher.requiredInput(), stretcher.inputCapacity) - stretcher.inputCount;
        if (need >= 1) {
            const auto at = static_cast<std::size_t>(stretcher.inputCount);
            varispeed(need, stretcher.inputL.data() + at, stretcher.inputR.data() + at,
                      stretcher.inputPosition.data() + at, inputStep);
            for (std::size_t i = at; i < at + static_cast<std::size_t>(need); ++i)
                stretcher.inputMono[i] = (stretcher.inputL[i] + stretcher.inputR[i]) * 0.5f;
            stretcher.inputCount += need;
        }
        if (!stretcher.produceSegment())
            break;
        ++segments;
    }
    std::fill(L + written, L + n, 0.0f);
    std::fill(R + written, R + n, 0.0f);
    std::fill(P + written, P + n, head);
    return inputStep * stretcher.ratio;
}

double DeckCore::varispeed(int n, float* L, float* R, double* P, double sigma) {
    if (!samples || !decodedPointer || !completePointer) {
        std::fill_n(L, n, 0.0f);
        std::fill_n(R, n, 0.0f);
        std::fill_n(P, n, head);
        return 0;
    }
    const bool complete = completePointer->load(std::memory_order_acquire) == 1;
    const std::int64_t d = decodedPointer->load(std::memory_order_acquire);
    const double last = static_cast<double>(std::max<std::int64_t>(d - 1, 0));
    const double velocityCell = controls.velocity;
    const bool scratching = controls.scratching > 0.5;
    const double scratchTarget = controls.scratchTarget;

    if (scratching != wasScratching) {
        if (!scratching) {
            // Play resumes at the hand's speed and glides back to the velocity cell.
            if (running && sigma != 0)
                velocity = std::clamp(scratchVelocity / sigma, -4.0, 4.0);
            lastStep = scratchVelocity;
            scratchVelocity = 0;
        } else {
            scratchVelocity = running ? velocity * (smoothedStep != 0 ? smoothedStep : sigma) : 0;
        }
        wasScratching = scratching;
    }
    if (n == 0)
        return lastStep;

    const double rr = trackRate / sampleRate;
    const double catchUp = 0.02 * sampleRate;
    double step = lastStep;
    for (int i = 0; i < n; ++i) {
        if (scratching) {
            const double target = trackRate * scratchTarget;
            double want = std::isfinite(target) ? (target - head) / catchUp : 0.0;
            want = std::clamp(want, -10 * rr, 10 * rr);
            scratchVelocity += scratchSmoothing * (want - scratchVelocity);
            step = scratchVelocity;
            lastStep = step;
        } else if (running) {
            velocity += velocitySmoothing * (velocityCell - velocity);
            if (std::abs(velocityCell - velocity) < 1e-6)
                velocity = velocityCell;
            double s = smoothedStep != 0 ? smoothedStep : sigma;
            s += stepSmoothing * (sigma - s);
            if (std::abs(sigma - s) < 1e-9)
                s = sigma;
            smoothedStep = s;
            step = velocity * s;
            lastStep = step;
        } else {
            step = lastStep;
            if (runGain == 0) {
                L[i] = R[i] = 0;
                P[i] = head;
                continue;
            }
        }

        if (stems && stemGains != stemTargets) {
            bool settled = true;
            for (std::size_t k = 0; k < 4; ++k) {
                stemGains[k] += stemSmoothing * (stemTargets[k] - stemGains[k]);
                settled = settled && std::abs(stemTargets[k] - stemGains[k]) < 1e-5f;
            }
            if (settled)
                stemGains = stemTargets;
        }

        const double p = head;
        float sl, sr;
        if (!complete && p >= static_cast<double>(d - 2)) {
            // The deck waits at the decoder's frontier, fading out, and fades back in once it moved on.
            decodeGain = std::max(decodeGain - runGainStep, 0.0f);
            readSample(std::min(p, last), d, sl, sr);
            L[i] = decodeGain * sl;
            R[i] = decodeGain * sr;
            P[i] = p;
            continue;
        }
        decodeGain = std::min(decodeGain + runGainStep, 1.0f);
        readSample(p, d, sl, sr);

        if (wrapRemaining > 0) {
            float ol, orr;
            readSample(wrapHead, d, ol, orr);
            const float w = static_cast<float>(wrapRemaining) / kSeam;
            sl += (ol - sl) * w;
            sr += (orr - sr) * w;
            wrapHead += step;
            --wrapRemaining;
        }
        float g = decodeGain;
        if (scratching)
            g *= static_cast<float>(std::min(4 * std::abs(step) / rr, 1.0));
        L[i] = g * sl;
        R[i] = g * sr;
        P[i] = p;

        const bool wasRunning = running;
        head += step;
        if (slipOn)
            slipHead += sigma;
        if (loopOn) {
            const double len = loopEnd - loopStart;
            if (step > 0 && head >= loopEnd) {
                wrapHead = head;
                wrapRemaining = kSeam;
                head = loopStart + std::fmod(head - loopStart, len);
            } else if (step < 0 && head < loopStart) {
                wrapHead = head;
                wrapRemaining = kSeam;
                head = loopEnd - std::fmod(loopStart - head, len);
            }
        }
        if (head >= last) {
            if (complete) {
                head = last;
                if (wasRunning) {
                    running = false;
                    ++endedCount;
                }
            } else {
                head -= step;
            }
        } else if (head < 0 && step < 0) {
            head = 0;
            if (scratching)
                scratchVelocity = 0;
            else
                velocity = 0;
        }
    }
    return step;
}

void DeckCore::readSample(double p, std::int64_t d, float& left, float& right) const {
    left = right = 0;
    if (!(p >= 0))
        return;  // also a position that is not a number
    const bool fromStems = stems && stemGains != std::array<float, 4>{1, 1, 1, 1};
    if (fromStems) {
        if (!(p < static_cast<double>(stemFrames)))
            return;
        const auto i = static_cast<std::int64_t>(p);
        const float t = static_cast<float>(p - static_cast<double>(i));
        const std::int64_t lastFrame = stemFrames - 1;
        const std::int64_t idx[4] = {i == 0 ? 0 : i - 1, i, std::min(i + 1, lastFrame), std::min(i + 2, lastFrame)};
        for (std::size_t k = 0; k < 4; ++k) {
            const float g = stemGains[k];
            if (g == 0)
                continue;
            for (std::size_t ch = 0; ch < 2; ++ch) {
                float y[4];
                for (std::size_t j = 0; j < 4; ++j)
                    y[j] = stems[idx[j] * 8 + static_cast<std::int64_t>(2 * k + ch)];
                const float value = t == 0 ? y[1] : catmullRom(y[0], y[1], y[2], y[3], t);
                (ch == 0 ? left : right) += g * value;
            }
        }
        return;
    }
    if (!(p < static_cast<double>(d)))
        return;
    const auto i = static_cast<std::int64_t>(p);
    const float t = static_cast<float>(p - static_cast<double>(i));
    if (t == 0) {
        left = samples[2 * i] * kSampleFactor;
        right = samples[2 * i + 1] * kSampleFactor;
        return;
    }
    const std::int64_t idx[4] = {std::max<std::int64_t>(i - 1, 0), i, std::min(i + 1, d - 1), std::min(i + 2, d - 1)};
    for (std::size_t ch = 0; ch < 2; ++ch) {
        float y[4];
        for (std::size_t j = 0; j < 4; ++j)
            y[j] = static_cast<float>(samples[2 * idx[j] + static_cast<std::int64_t>(ch)]);
        (ch == 0 ? left : right) = catmullRom(y[0], y[1], y[2], y[3], t) * kSampleFactor;
    }
}

void DeckCore::captureSegment() {
    if (!samples)
        return;
    // The capture reads ahead without time passing: the slip position must not run on with it.
    const double slipBefore = slipHead;
    if (fadeRemaining < 1) {
        fetch(kSegment, fadeL.data(), fadeR.data(), fadePositions.data());
        if (runGain < 1)
            for (int i = 0; i < kSegment; ++i) {
                fadeL[static_cast<std::size_t>(i)] *= runGain;
                fadeR[static_cast<std::size_t>(i)] *= runGain;
            }
    } else {
        // Start from exactly what the running crossfade would have played.
        fetch(kSegment, captureL.data(), captureR.data(), fadePositions.data());
        for (std::int64_t i = 0; i < fadeRemaining; ++i) {
            const float theta = (static_cast<float>(kSegment - fadeRemaining + i) / kSegment) * kHalfPi;
            const float s = std::sin(theta), c = std::cos(theta);
            const auto j = static_cast<std::size_t>(i), from = static_cast<std::size_t>(fadeRead + i);
            captureL[j] = captureL[j] * s + c * fadeL[from];
            captureR[j] = captureR[j] * s + c * fadeR[from];
        }
        std::copy(captureL.begin(), captureL.end(), fadeL.begin());
        std::copy(captureR.begin(), captureR.end(), fadeR.begin());
    }
    slipHead = slipBefore;
    fadeRemaining = kSegment;
    fadeRead = 0;
}

} // namespace marovelle
