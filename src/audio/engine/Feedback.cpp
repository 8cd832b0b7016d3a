#include "audio/engine/Feedback.h"
#include "audio/core/HostTime.h"
#include "library/settings/StoredValue.h"

#include <QSettings>

#include <array>
#include <optional>

namespace marovelle {

namespace {

constexpr double kAnyPulseInterval = 0.016;

// Minimum spacing of two pulses of one kind, in the order of `Feedback::Kind`.
constexpr std::array<double, 5> kKindInterval{0.022, 0.042, 0.035, 0.07, 0.25};

struct PulseState {
    std::optional<double> last;
    std::array<std::optional<double>, 5> lastByKind;
    std::function<void(Feedback::Kind)> performer;
    std::function<double()> clock;
};

PulseState& state() {
    static PulseState s;
    return s;
}

double now() {
    if (state().clock)
        return state().clock();
    return secondsForHostTime(hostTimeNow());
}

}  // namespace

void Feedback::play(Kind kind) {
    const QString strength = stored::userDefaults()
                                 .value(QStringLiteral("feedbackStrength"))
                                 .toString();
    if (strength == QLatin1String("off"))
        return;
    // The soft strength keeps the grain of faders and knobs still.
    if (kind == Kind::step && strength == QLatin1String("soft"))
        return;
    PulseState& s = state();
    const double t = now();
    if (s.last && t - *s.last < kAnyPulseInterval)
        return;
    const auto index = size_t(kind);
    if (s.lastByKind[index] && t - *s.lastByKind[index] < kKindInterval[index])
        return;
    s.last = t;
    s.lastByKind[index] = t;
    if (s.performer)
        s.performer(kind);
}

void Feedback::setPerformer(std::function<void(Kind)> performer) { state().performer = std::move(performer); }

void Feedback::setClock(std::function<double()> clock) { state().clock = std::move(clock); }

void Feedback::reset() {
    state().last.reset();
    state().lastByKind = {};
}

}  // namespace marovelle
