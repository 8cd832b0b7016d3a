#include "audio/engine/DJSampler.h"

#include "audio/engine/Feedback.h"
#include "platform/work/Clock.h"
#include "text/TextLookup.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

constexpr double pi = std::numbers::pi;

// Uniform values of [−1, 1] from a 64-bit xorshift, 2^53 + 1 equally spaced values taken by
// multiplying and rejecting; restarted with 42 for every sound, so the pads never change.
class Noise {
public:
    double next() {
        constexpr unsigned __int128 span = (std::uint64_t(1) << 53) + 1;
        constexpr std::uint64_t floor = (std::uint64_t(1) << 53) - 2047;
        for (;;) {
            x_ ^= x_ << 13;
            x_ ^= x_ >> 7;
            x_ ^= x_ << 17;
            const unsigned __int128 product = (unsigned __int128)x_ * span;
            if (std::uint64_t(product) < floor)
                continue;
            const auto r = std::uint64_t(product >> 64);
            return r == (std::uint64_t(1) << 53) ? 1.0 : 2.0 * double(r) * 0x1p-53 - 1;
        }
    }

private:
    std::uint64_t x_ = 42;
};

double saw(double x) { return 2 * (x - std::floor(x + 0.5)); }

double fadeOut(double t, double from, double length) { return std::max(1 - std::max(t - from, 0.0) / length, 0.0); }

struct Recipe {
    const char* id;
    const char* name;
    const char* icon;
    DJSampler::Colour color;
    double length;
    bool noisy;
    double (*sample)(double t, double n);
};

DJSampler::Colour adaptive(std::array<double, 3> dark, std::array<double, 3> light) { return {dark, light, {}}; }
DJSampler::Colour fixed(std::array<double, 3> rgb) { return {rgb, rgb, {}}; }
DJSampler::Colour system(const char* name) { return {{}, {}, QString::fromLatin1(name)}; }

const Recipe* recipes() {
    static const Recipe list[] = {
        {"horn", "Air Horn", "megaphone.fill", adaptive({0.32, 0.66, 0.96}, {0.08, 0.38, 0.72}), 1.3, false,
         [](double t, double) { return DJSampler::hornSample(t); }},
        {"siren", "Sirene", "light.beacon.max.fill", system("red"), 2.0, false,
         [](double t, double) {
             return std::sin(2 * pi * (700 * t - 32.55442017788768 * std::cos((t + t) * pi * 2.2))) * 0.45 *
                    std::min(20 * t, 1.0) * fadeOut(t, 1.7, 0.3);
         }},
        {"laser", "Laser", "bolt.fill", fixed({0.38, 0.64, 0.82}), 0.45, false,
         [](double t, double) { return std::exp(-6 * t) * 0.5 * std::sin(2 * pi * (2400 * t - 2600 * t * t)); }},
        {"kick", "Kick", "circle.circle.fill", adaptive({0.89, 0.61, 0.28}, {0.6, 0.36, 0.0}), 0.5, false,
         [](double t, double) {
             return std::exp(-7 * t) * 0.9 * std::sin(2 * pi * (48 * t + (1 - std::exp(-28 * t)) * 112 / 28));
         }},
        {"clap", "Clap", "hands.clap.fill", adaptive({0.22, 0.76, 0.6}, {0.03, 0.45, 0.34}), 0.4, true,
         [](double t, double n) {
             double e = 0;
             if (t >= 0)
                 e = std::max(e, std::exp(-180 * t));
             if (t >= 0.012)
                 e = std::max(e, std::exp(-180 * (t - 0.012)));
             if (t >= 0.024)
                 e = std::max(e, std::exp(-180 * (t - 0.024)));
             if (t >= 0.036)
                 e = std::max(e, std::exp(-14 * (t - 0.036)));
             return e * (n * 0.55);
         }},
        {"snare", "Snare", "circle.dotted", adaptive({0.36, 0.72, 0.98}, {0.05, 0.4, 0.7}), 0.35, true,
         [](double t, double n) {
             return std::exp(-18 * t) * 0.45 * n + std::exp(-25 * t) * 0.35 * std::sin(1162.3892818282234 * t);
         }},
        {"riser", "Riser", "arrow.up.right", system("orange"), 3.0, true,
         [](double t, double n) {
             double s = (t / 3) * ((t / 3) * (0.25 * std::sin(2 * pi * (200 * t + t * (900 * t) / 3)) + 0.35 * n));
             if (const double fade = (3 - t) * 25; fade < 1)
                 s *= fade;
             return s;
         }},
        {"drop", "Drop", "arrow.down.to.line", fixed({0.23, 0.48, 0.76}), 1.2, true,
         [](double t, double n) {
             return std::exp(-2.2 * t) *
                    (0.45 * std::sin(2 * pi * (1200 * t - 480 * t * t)) + std::exp(-3 * t) * 0.15 * n);
         }},
    };
    return list;
}

} // namespace

DJSampler::DJSampler(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

DJSampler::~DJSampler() {
    for (const quint64 handle : clears_)
        clock_.cancel(handle);
}

double DJSampler::hornSample(double t) {
    const double f = 330 * (1 + 0.012 * std::sin(38 * t));
    const bool on = t < 0.22 || (t >= 0.3 && t < 0.52) || t >= 0.6;  // three blasts
    const double a = std::min(60 * t, 1.0) * (on ? 1.0 : 0.0) * fadeOut(t, 1.0, 0.3);
    return (saw(f * t) + saw(1.5 * f * t) + saw(1.26 * f * t)) * a * 0.28;
}

std::vector<DJSampler::Sound> DJSampler::makeSounds() {
    std::vector<Sound> sounds;
    for (int pad = 0; pad < 8; ++pad) {
        const Recipe& recipe = recipes()[pad];
        Sound sound;
        sound.id = QString::fromLatin1(recipe.id);
        sound.name = sound.id == QLatin1String("siren") ? localizedText(QStringLiteral("Sirene"))
                                                         : QString::fromLatin1(recipe.name);
        sound.icon = QString::fromLatin1(recipe.icon);
        sound.color = recipe.color;
        const auto frames = std::size_t(recipe.length * kRate);
        sound.left.resize(frames);
        sound.right.resize(frames);
        Noise noise;
        std::array<double, kDelayFrames> delay{};
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = double(i) / kRate;
            const double n = recipe.noisy ? noise.next() : 0;
            const double x = std::clamp(recipe.sample(t, n), -1.0, 1.0);
            double& slot = delay[i % kDelayFrames];
            const double d = slot;
            slot = x;
            sound.left[i] = float(x);
            sound.right[i] = float(0.85 * x + 0.15 * d);
        }
        sounds.push_back(std::move(sound));
    }
    return sounds;
}

void DJSampler::attach() {
    sounds_ = makeSounds();
    voices_.gain.store(double(float(volume_ * masterGain_)));
    emit soundsChanged();
}

void DJSampler::play(const Sound& sound) {
    if (offerTrigger && offerTrigger(sound.id))
        return;
    if (localPlaybackAllowed && !localPlaybackAllowed())
        return;
    if (!engineRunning || !engineRunning())
        return;
    const int player = nextPlayer_;
    playingVoices_[player] = QUuid::createUuid();
    nextPlayer_ = (nextPlayer_ + 1) % SamplerVoices::kVoices;
    tokens_[std::size_t(player)] = ++nextToken_;
    voices_.trigger(player,
                    {sound.left.data(), sound.right.data(), std::int64_t(sound.left.size()), kRate},
                    nextToken_);
    lastPlayed_ = sound.id;
    emit lastPlayedChanged();
    Feedback::play(Feedback::Kind::press);
    const QString id = sound.id;
    auto handle = std::make_shared<quint64>(0);
    *handle = clock_.after(kLastPlayedMs, [this, id, handle] {
        std::erase(clears_, *handle);
        if (lastPlayed_ == id) {
            lastPlayed_.reset();
            emit lastPlayedChanged();
        }
    });
    clears_.push_back(*handle);
}

void DJSampler::playPad(int index) {
    if (index >= 0 && index < int(sounds_.size()))
        play(sounds_[std::size_t(index)]);
}

void DJSampler::setVolume(double value) {
    volume_ = value;
    emit volumeChanged();
    applyVolume();
}

void DJSampler::setMasterGain(double value) {
    masterGain_ = value;
    voices_.gain.store(double(float(volume_ * masterGain_)));
}

void DJSampler::applyVolume() {
    if (offerVolume)
        offerVolume(volume_);
    voices_.gain.store(double(float(volume_ * masterGain_)));
}

void DJSampler::step() {
    for (auto it = playingVoices_.begin(); it != playingVoices_.end();) {
        const int player = it->first;
        if (voices_.finished(player) == tokens_[std::size_t(player)])
            it = playingVoices_.erase(it);
        else
            ++it;
    }
}

} // namespace marovelle
