#include "audio/deck/DeckMarks.h"

#include <algorithm>
#include <cmath>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckCues.h"

namespace marovelle {

namespace {

using Op = B2BAction::Operation;

QString markText(bool outro) { return outro ? QStringLiteral("outro") : QStringLiteral("intro"); }

}  // namespace

std::optional<double> DeckMarks::mixMark(bool outro) const {
    return outro ? m_deck.state().outroStart() : m_deck.state().introEnd();
}

double DeckMarks::mixInPoint() const {
    const DeckState& state = m_deck.state();
    if (!state.gridDetected())
        return state.gridOffset();
    double candidate = state.gridOffset();
    if (state.firstKick())
        candidate = *state.firstKick();
    else if (m_deck.cues().cueIsUserSet)
        candidate = state.cuePoint();
    if (candidate > state.gridOffset() - 0.001 && candidate < state.duration() * 0.5)
        return candidate;
    return state.gridOffset();
}

bool DeckMarks::setMixMark(bool outro, std::optional<double> at) {
    if (m_deck.offer(Op::setMixMark, at ? std::vector<double>{*at} : std::vector<double>{}, false, std::nullopt,
                     markText(outro)))
        return true;
    DeckState& state = m_deck.state();
    const double duration = state.duration();
    if (!m_deck.track() || !(duration > 0))
        return false;
    double t = 0;
    if (at) {
        t = *at;
    } else {
        t = m_deck.motion()->position();
        // Placed at the playhead, a mark snaps to whole bars, whatever the quantize resolution.
        if (const auto beat = m_deck.secondsPerBeat(); beat && m_deck.settings().quantize) {
            const double bar = 4 * *beat;
            t = state.gridOffset() + bar * std::round((t - state.gridOffset()) / bar);
        }
    }
    if (!std::isfinite(t))
        return false;
    t = std::max(std::min(t, duration), 0.0);
    if (!outro) {
        const double outroOrEnd = state.outroStart().value_or(duration);
        if (!(t > mixInPoint() + 0.2 && t < duration * 0.6 && t < outroOrEnd - 1.0))
            return false;
        state.setIntroEnd(t);
    } else {
        const double after = state.introEnd() ? *state.introEnd() + 1.0 : 1.0;
        if (!(t > duration * 0.4 && t < duration - 1.0 && t > after))
            return false;
        state.setOutroStart(t);
    }
    refreshMarkers();
    m_deck.saveMemory();
    return true;
}

void DeckMarks::clearMixMark(bool outro) {
    if (m_deck.offer(Op::clearMixMark, {}, false, std::nullopt, markText(outro)))
        return;
    if (outro)
        m_deck.state().setOutroStart(std::nullopt);
    else
        m_deck.state().setIntroEnd(std::nullopt);
    refreshMarkers();
    m_deck.saveMemory();
}

void DeckMarks::nudgeMixMark(bool outro, int bars) {
    if (m_deck.offer(Op::nudgeMixMark, {double(bars)}, false, std::nullopt, markText(outro)))
        return;
    const auto beat = m_deck.secondsPerBeat();
    if (!beat)
        return;
    auto base = mixMark(outro);
    if (!base)
        base = suggestedMixMark(outro);
    if (base)
        setMixMark(outro, *base + bars * 4 * *beat);
}

bool DeckMarks::adoptMixMarks() {
    if (m_deck.offer(Op::adoptMixMarks))
        return true;
    bool set = false;
    if (!m_deck.state().introEnd())
        if (const auto suggestion = suggestedMixMark(false))
            set = setMixMark(false, *suggestion) || set;
    // Suggested after the intro end, so its check sees the intro end just set.
    if (!m_deck.state().outroStart())
        if (const auto suggestion = suggestedMixMark(true))
            set = setMixMark(true, *suggestion) || set;
    return set;
}

std::optional<double> DeckMarks::suggestedMixMark(bool outro) const {
    const DeckState& state = m_deck.state();
    const double duration = state.duration();
    const auto beat = m_deck.secondsPerBeat();
    if (duration <= 20 || !beat || *beat <= 0)
        return std::nullopt;
    const double span = 32 * *beat;
    if (outro) {
        const double t = estimatedTransitionStart(span);
        return t > duration * 0.4 ? std::optional(t) : std::nullopt;
    }
    const double mixIn = mixInPoint();
    std::optional<double> t;
    for (const StructureMarker& marker : detectedMarkers)
        if (marker.kind == StructureMarker::Kind::drop && marker.time > 8 * *beat + mixIn &&
            marker.time < duration * 0.45) {
            t = marker.time;
            break;
        }
    if (!t) {
        const double bar = 4 * *beat;
        const double raw = span + mixIn - 0.01;
        t = state.gridOffset() + bar * std::ceil((raw - state.gridOffset()) / bar);
    }
    return *t < duration * 0.6 ? t : std::nullopt;
}

std::optional<double> DeckMarks::outroLength() const {
    const auto outro = m_deck.state().outroStart();
    const double duration = m_deck.state().duration();
    if (!outro || !(*outro + 0.05 < duration))
        return std::nullopt;
    return duration - *outro;
}

double DeckMarks::transitionStart(double length) const {
    const double latest = std::max(m_deck.state().duration() - length - 0.5, 0.0);
    if (const auto outro = m_deck.state().outroStart()) {
        const double r = std::min(*outro, latest);
        return r >= 0 ? r : 0;
    }
    return estimatedTransitionStart(length);
}

double DeckMarks::estimatedTransitionStart(double length) const {
    const DeckState& state = m_deck.state();
    const double duration = state.duration();
    const double latest = std::max(duration - length - 0.5, 0.0);
    const auto& waveform = state.waveform();
    if (!waveform || waveform->amplitude.size() < 21 || duration <= 2 * length)
        return latest;
    const std::vector<double> a(waveform->amplitude.begin(), waveform->amplitude.end());
    const auto n = static_cast<std::ptrdiff_t>(a.size());
    std::vector<double> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[static_cast<std::size_t>(n / 2)];
    const double secondsPerPoint = duration / double(n);
    const auto whole = static_cast<std::ptrdiff_t>(std::trunc(8 / secondsPerPoint));
    const std::ptrdiff_t window = whole > 1 ? whole : 1;
    const std::ptrdiff_t step = whole >= 4 ? window / 4 : 1;
    double t = latest;
    for (std::ptrdiff_t start = n - window; start > n / 2; start -= step) {
        const std::ptrdiff_t end = std::min(start + window, n);
        double sum = 0;
        for (std::ptrdiff_t i = start; i < end; ++i)
            sum += a[static_cast<std::size_t>(i)];
        if (sum / double(end - start) >= 0.8 * median) {
            t = secondsPerPoint * double(start + window);
            break;
        }
    }
    t = std::min(std::max(t - 0.35 * length, duration * 0.55), latest);
    if (const auto beat = m_deck.secondsPerBeat()) {
        const double bar = 4 * *beat;
        t = state.gridOffset() + bar * std::floor((t - state.gridOffset()) / bar);
    }
    return std::max(std::min(t, latest), 0.0);
}

double DeckMarks::beatPhase() const {
    const auto beat = m_deck.secondsPerBeat();
    if (!beat)
        return 0;
    const double x = (m_deck.motion()->position() - m_deck.state().gridOffset()) / *beat;
    return x - std::floor(x);
}

std::optional<double> DeckMarks::nextDrop() const {
    const double ahead = m_deck.motion()->position() + 0.3;
    for (const StructureMarker& marker : m_deck.state().markers())
        if (marker.kind == StructureMarker::Kind::drop && marker.time > ahead)
            return marker.time;
    return std::nullopt;
}

void DeckMarks::refreshMarkers() {
    std::vector<StructureMarker> markers = detectedMarkers;
    for (const bool outro : {false, true}) {
        const auto kind = outro ? StructureMarker::Kind::outroStart : StructureMarker::Kind::introEnd;
        if (const auto mark = mixMark(outro))
            markers.push_back({kind, *mark, false});
        else if (const auto suggestion = suggestedMixMark(outro))
            markers.push_back({kind, *suggestion, true});
    }
    std::stable_sort(markers.begin(), markers.end(),
                     [](const StructureMarker& a, const StructureMarker& b) { return a.time < b.time; });
    if (markers != m_deck.state().markers())
        m_deck.state().setMarkers(std::move(markers));
}

}  // namespace marovelle
