#include "audio/engine/AutoDJ.h"

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckControls.h"
#include "audio/deck/DeckMotion.h"
#include "audio/djsettings/DJSettings.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/MixControls.h"
#include "audio/engine/companions/MusicalKey.h"
#include "library/settings/StoredValue.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>
#include <numbers>
#include <random>
#include <cmath>

namespace marovelle {

namespace {

using Style = TransitionStyle;

// Of x, x/2 and 2x the one nearest to `to`; a later one wins only when strictly nearer.
double nearestMultiple(double x, double to) {
    double best = x;
    for (const double candidate : {x / 2, 2 * x})
        if (std::abs(candidate / to - 1) < std::abs(best / to - 1))
            best = candidate;
    return best;
}

void storeDefault(const QString& key, const QVariant& value) {
    QSettings defaults = stored::userDefaults();
    defaults.setValue(key, value);
}

} // namespace

AutoDJ::AutoDJ(DJEngine& engine, DJSettings& settings, QObject* parent)
    : QObject(parent), engine_(engine), settings_(settings), clock_(new AutoDJClock(this)) {
    const QSettings defaults = stored::userDefaults();
    style_ = transitionstyle::fromRaw(stored::text(defaults.value(QStringLiteral("autoDJStyle"))).value_or(QString()))
                 .value_or(Style::smart);
    bars_ = stored::number(defaults.value(QStringLiteral("autoDJBars"))).value_or(8);
    tempoMeet_ = stored::boolean(defaults.value(QStringLiteral("autoDJTempoMeet"))).value_or(true);
    harmonicOrder_ = stored::boolean(defaults.value(QStringLiteral("autoDJHarmonic"))).value_or(true);
}

void AutoDJ::setStyle(TransitionStyle style) {
    style_ = style;
    storeDefault(QStringLiteral("autoDJStyle"), transitionstyle::rawValue(style));
    emit changed();
}

void AutoDJ::setBars(double bars) {
    bars_ = bars;
    storeDefault(QStringLiteral("autoDJBars"), bars);
    emit changed();
}

void AutoDJ::setTempoMeet(bool on) {
    tempoMeet_ = on;
    storeDefault(QStringLiteral("autoDJTempoMeet"), on);
    emit changed();
}

void AutoDJ::setHarmonicOrder(bool on) {
    harmonicOrder_ = on;
    storeDefault(QStringLiteral("autoDJHarmonic"), on);
    if (on && plan_ && !plan_->began)
        plan_.reset();
    emit changed();
}

DJDeck& AutoDJ::activeDeck() const { return *engine_.deck(activeSide_); }
DJDeck& AutoDJ::idleDeck() const { return *engine_.deck(activeSide_ == Side::a ? Side::b : Side::a); }

std::optional<PlayerTrack> AutoDJ::current() const { return activeDeck().track(); }

bool AutoDJ::isPlaying() const { return activeDeck().isPlaying() || (plan_ && plan_->began && idleDeck().isPlaying()); }

double AutoDJ::ease(double x) { return x < 0.5 ? 2 * x * x : 1 - (2 - 2 * x) * (2 - 2 * x) / 2; }

double AutoDJ::rate(const DJDeck& deck) {
    const double r = (1 + deck.controls()->pitch() / 100) * (1 + deck.bendAmount);
    return std::isfinite(r) && r >= 0.1 ? r : 0.1;
}

double AutoDJ::beatLength(const DJDeck& deck, double fallback) { return deck.secondsPerBeat().value_or(fallback); }

void AutoDJ::setStatus(Status status) {
    if (status == status_)
        return;
    status_ = status;
    emit changed();
}

void AutoDJ::setCrossfaderIfChanged(double value) {
    if (std::abs(engine_.mix()->crossfaderSubject() - value) > 0.0005)
        engine_.mix()->setCrossfader(value);
}

// MARK: steering

void AutoDJ::beginAfresh(const QString& sourceName) {
    history_.clear();
    sourceName_ = sourceName;
    plan_.reset();
    forceNow_ = false;
    requestedNextID_.reset();
    clock_->setSecondsToTransition(std::nullopt);
    plannedStyle_.reset();
    isActive_ = true;
}

void AutoDJ::play(const std::vector<PlayerTrack>& tracks, int startIndex, const QString& sourceName, double position) {
    if (tracks.empty())
        return;
    const auto i = std::size_t(std::clamp(startIndex, 0, int(tracks.size()) - 1));
    upNext_.assign(tracks.begin() + std::ptrdiff_t(i) + 1, tracks.end());
    if (repeatAll)
        upNext_.insert(upNext_.end(), tracks.begin(), tracks.begin() + std::ptrdiff_t(i));
    beginAfresh(sourceName);
    activeSide_ = Side::a;
    engine_.cancelTransition();
    engine_.deckB()->pause();
    engine_.mix()->setCrossfader(-1);
    engine_.deckA()->load(tracks[i]);
    if (position > 0)
        engine_.deckA()->seek(position);
    engine_.deckA()->play();
    setStatus({State::playing});
    if (onTrackChange)
        onTrackChange(tracks[i]);
    emit changed();
}

void AutoDJ::stop() {
    if (!isActive_)
        return;
    isActive_ = false;
    plan_.reset();
    forceNow_ = false;
    requestedNextID_.reset();
    setStatus({State::idle});
    clock_->setSecondsToTransition(std::nullopt);
    plannedStyle_.reset();
    emit changed();
}

namespace {

std::optional<double> analysedTempo(const PlayerTrack& track) {
    return track.analysis ? track.analysis->bpm : std::nullopt;
}

std::optional<int> analysedKey(const PlayerTrack& track) {
    if (!track.analysis || !track.analysis->key || *track.analysis->key < 0 || *track.analysis->key > 23)
        return std::nullopt;
    return track.analysis->key;
}

// The Camelot number counted from 0: C major and A minor give 7.
int camelotNumber(int key) {
    const int pitch = key % 12;
    const int major = key < 12 ? pitch : (pitch < 9 ? pitch + 3 : pitch - 9);
    return (7 * major % 12 + 7) % 12;
}

int circular(int a, int b) {
    const int d = std::abs(a - b) % 12;
    return std::min(d, 12 - d);
}

// A deck's level toward the master by the take-over rule: volume times its crossfader gain.
double audibleLevel(const DJDeck& deck, double crossfader, double sharpness) {
    double x = std::clamp((crossfader + 1) / 2, 0.0, 1.0);
    if (deck.side == Side::b)
        x = 1 - x;
    const double s = std::isfinite(sharpness) ? std::clamp(sharpness, 0.0, 1.0) : 0.0;
    const double k = 1 - 0.96 * s;
    const double g = (x - (1 - k)) / k;
    const double gain = g < 0 ? 1 : std::cos(std::min(g, 1.0) * std::numbers::pi / 2);
    return deck.controls()->volume() * gain;
}

}  // namespace

double AutoDJ::matchScore(std::optional<double> referenceTempo, std::optional<int> referenceKey,
                          std::optional<double> candidateTempo, std::optional<int> candidateKey) {
    double key = 0.275;
    if (referenceKey && candidateKey) {
        const int a = camelotNumber(*referenceKey), b = camelotNumber(*candidateKey);
        const bool sameMode = (*referenceKey < 12) == (*candidateKey < 12);
        if (*referenceKey == *candidateKey) {
            key = 0.55;
        } else if (circular(a, b) + (sameMode ? 0 : 1) <= 1) {
            key = sameMode && b == (a + 1) % 12 ? 0.5225 : 0.4675;
        } else {
            const double v = 0.5 - 0.07 * circular(a, b);
            key = v >= 0.1 ? 0.55 * v : 0.055;
        }
    }
    double tempo = 0.225;
    if (referenceTempo && candidateTempo && *referenceTempo > 0 && *candidateTempo > 0) {
        const double a = *referenceTempo, b = *candidateTempo;
        const double m = std::min({std::abs(b / a - 1), std::abs(2 * b / a - 1), std::abs(b / (2 * a) - 1)});
        const double u = 1 - m / 0.08;
        tempo = std::isfinite(u) && u >= 0 ? 0.45 * u : 0;
    }
    return key + tempo;
}

void AutoDJ::start(const std::vector<PlayerTrack>& tracks, const QString& sourceName, bool leavePaused) {
    std::vector<DJDeck*> candidates;
    for (DJDeck* deck : {engine_.deckA(), engine_.deckB()})
        if (deck->track())
            candidates.push_back(deck);
    activeSide_ = Side::a;
    if (!candidates.empty()) {
        DJDeck* chosen = candidates.front();
        if (candidates.size() == 2) {
            DJDeck* second = candidates[1];
            const double cf = engine_.mix()->crossfader(), sharpness = settings_.crossfaderSharpness();
            if (second->isPlaying() != chosen->isPlaying())
                chosen = second->isPlaying() ? second : chosen;
            else if (audibleLevel(*second, cf, sharpness) > audibleLevel(*chosen, cf, sharpness))
                chosen = second;
        }
        activeSide_ = chosen->side;
    }
    upNext_ = tracks;
    beginAfresh(sourceName);
    setStatus({State::playing});
    DJDeck& active = activeDeck();
    if (!active.isPlaying() && !active.track()) {
        if (!upNext_.empty()) {
            const PlayerTrack first = upNext_.front();
            upNext_.erase(upNext_.begin());
            active.load(first);
            active.play();
            engine_.mix()->setCrossfader(activeSide_ == Side::a ? -1 : 1);
            if (onTrackChange)
                onTrackChange(first);
        }
    } else if (!leavePaused && !active.isPlaying()) {
        active.play();
    }
    emit changed();
}

void AutoDJ::dropWaitingPlanUnlessFor(const std::optional<QUuid>& id) {
    if (plan_ && !plan_->began && (!id || plan_->track.id != *id))
        plan_.reset();
}

void AutoDJ::queueNext(const PlayerTrack& track) {
    const auto holds = [&](const PlayerTrack& t) { return t.id == track.id; };
    const auto playing = current();
    if (playing && playing->id == track.id && std::ranges::none_of(upNext_, holds))
        return;
    if (transitionRunning() && plan_->track.id == track.id)
        return;
    std::erase_if(upNext_, holds);
    const bool behindRunning = transitionRunning() && !upNext_.empty() && upNext_.front().id == plan_->track.id;
    upNext_.insert(upNext_.begin() + (behindRunning ? 1 : 0), track);
    requestedNextID_ = track.id;
    dropWaitingPlanUnlessFor(track.id);
    emit changed();
}

void AutoDJ::move(const QUuid& id, const QUuid& before) {
    if (transitionRunning() || id == before)
        return;
    const auto it = std::ranges::find_if(upNext_, [&](const PlayerTrack& t) { return t.id == id; });
    if (it == upNext_.end())
        return;
    const PlayerTrack moved = *it;
    upNext_.erase(it);
    const auto to = std::ranges::find_if(upNext_, [&](const PlayerTrack& t) { return t.id == before; });
    upNext_.insert(to, moved);
    requestedNextID_ = upNext_.front().id;
    dropWaitingPlanUnlessFor(requestedNextID_);
    emit changed();
}

void AutoDJ::shuffleQueue() {
    if (transitionRunning())
        return;
    std::shuffle(upNext_.begin(), upNext_.end(), *QRandomGenerator::system());
    requestedNextID_ = upNext_.empty() ? std::nullopt : std::optional(upNext_.front().id);
    dropWaitingPlanUnlessFor(std::nullopt);
    emit changed();
}

void AutoDJ::sortHarmonically() {
    if (transitionRunning() || upNext_.size() < 3)
        return;
    std::optional<double> tempo = activeDeck().effectiveBPM();
    if (!tempo)
        tempo = activeDeck().bpm();
    std::optional<int> key = activeDeck().shiftedKey();
    std::vector<PlayerTrack> rest = std::move(upNext_), chain;
    while (!rest.empty()) {
        std::size_t best = 0;
        double bestScore = -1;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const double score = matchScore(tempo, key, analysedTempo(rest[i]), analysedKey(rest[i]));
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        chain.push_back(rest[best]);
        rest.erase(rest.begin() + std::ptrdiff_t(best));
        if (const auto t = analysedTempo(chain.back()))
            tempo = t;
        if (const auto k = analysedKey(chain.back()))
            key = k;
    }
    upNext_ = std::move(chain);
    requestedNextID_ = upNext_.front().id;
    dropWaitingPlanUnlessFor(requestedNextID_);
    emit changed();
}

void AutoDJ::harmonicPick() {
    if (!harmonicOrder_ || requestedNextID_ || upNext_.size() < 2)
        return;
    std::optional<double> tempo = activeDeck().effectiveBPM();
    if (!tempo)
        tempo = activeDeck().bpm();
    const std::optional<int> key = activeDeck().shiftedKey();
    if (!tempo && !key)
        return;
    const std::size_t n = std::min<std::size_t>(upNext_.size(), 12);
    std::size_t best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        // Earlier places get a small head start, so the queue's order still counts.
        const double score = matchScore(tempo, key, analysedTempo(upNext_[i]), analysedKey(upNext_[i])) +
                             0.12 * double(n - i) / double(n);
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best != 0)
        std::rotate(upNext_.begin(), upNext_.begin() + std::ptrdiff_t(best), upNext_.begin() + std::ptrdiff_t(best) + 1);
}

void AutoDJ::enqueue(const PlayerTrack& track) {
    if (std::ranges::any_of(upNext_, [&](const PlayerTrack& t) { return t.id == track.id; }))
        return;
    upNext_.push_back(track);
    emit changed();
}

void AutoDJ::remove(const QUuid& id) {
    if (plan_ && plan_->began && plan_->track.id == id)
        return;
    std::erase_if(upNext_, [&](const PlayerTrack& t) { return t.id == id; });
    if (requestedNextID_ == id)
        requestedNextID_.reset();
    if (plan_ && !plan_->began && plan_->track.id == id)
        plan_.reset();
    emit changed();
}

bool AutoDJ::mixNow(const std::optional<QUuid>& id) {
    if (transitionRunning() || upNext_.empty())
        return false;
    if (id) {
        const auto it = std::ranges::find_if(upNext_, [&](const PlayerTrack& t) { return t.id == *id; });
        if (it == upNext_.end())
            return false;
        queueNext(PlayerTrack(*it));
    } else {
        requestedNextID_ = plan_ ? plan_->track.id : upNext_.front().id;
    }
    if (!activeDeck().track()) {
        play(upNext_, 0, sourceName_, 0);
        return true;
    }
    if (!isActive_) {
        isActive_ = true;
        setStatus({State::playing});
    }
    if (activeDeck().hasEnded()) {
        advanceNow();
        return true;
    }
    if (!activeDeck().isPlaying())
        activeDeck().play();
    forceNow_ = true;
    return true;
}

void AutoDJ::togglePlay() {
    if (!activeDeck().track()) {
        if (!upNext_.empty())
            play(upNext_, 0, sourceName_, 0);
        return;
    }
    const bool running = plan_ && plan_->began;
    if (!isPlaying()) {
        if (!isActive_) {
            isActive_ = true;
            setStatus({State::playing});
        }
        activeDeck().play();
        if (running)
            idleDeck().play();
    } else {
        activeDeck().pause();
        if (running)
            idleDeck().pause();
    }
}

// MARK: the queue

void AutoDJ::refill() {
    // An empty queue starts over from the history, each track once and not the one playing.
    if (!upNext_.empty() || !repeatAll || history_.empty())
        return;
    const auto playing = current();
    for (const PlayerTrack& t : history_)
        if ((!playing || t.id != playing->id) &&
            std::ranges::none_of(upNext_, [&](const PlayerTrack& q) { return q.id == t.id; }))
            upNext_.push_back(t);
}

void AutoDJ::advanceNow() {
    refill();
    if (upNext_.empty()) {
        stop();
        return;
    }
    const PlayerTrack next = upNext_.front();
    if (plan_ && plan_->ready && plan_->track.id == next.id && idleDeck().track() && idleDeck().track()->id == next.id) {
        idleDeck().seek(idleDeck().mixInPoint());
        idleDeck().play();
        engine_.mix()->setCrossfader(target());
        finishTransition();
        return;
    }
    upNext_.erase(upNext_.begin());
    if (requestedNextID_ == next.id)
        requestedNextID_.reset();
    forceNow_ = false;
    if (const auto playing = current())
        history_.push_back(*playing);
    plan_.reset();
    activeDeck().load(next);
    activeDeck().play();
    if (onTrackChange)
        onTrackChange(next);
    emit changed();
}

void AutoDJ::prepareNext() {
    refill();
    if (history_.size() > std::size_t(kHistoryLimit))
        history_.erase(history_.begin(), history_.end() - kHistoryLimit);
    harmonicPick();
    if (upNext_.empty())
        return;
    Plan plan;
    plan.track = upNext_.front();
    plan.style = style_;
    plan_ = plan;
    DJDeck& deck = idleDeck();
    deck.pause();
    const QUuid id = plan.track.id;
    deck.load(plan.track, [self = QPointer<AutoDJ>(this), deckHeld = QPointer<DJDeck>(&deck), id](bool ok) {
        if (!self || !deckHeld)
            return;
        if (ok)
            self->incomingLoaded(id);
        else if (self->plan_ && !self->plan_->began && self->plan_->track.id == id)
            self->remove(id);  // a track that cannot be played is skipped
    });
}

void AutoDJ::incomingLoaded(const QUuid& id) {
    if (!isActive_ || !plan_ || plan_->track.id != id || !idleDeck().track() || idleDeck().track()->id != id)
        return;
    Plan& plan = *plan_;
    plan.style = resolveStyle();
    DJDeck& out = activeDeck();
    DJDeck& in = idleDeck();
    const double b = beatLength(out);
    std::optional<double> introBeats, outroBeats;
    if (const auto introEnd = in.state().introEnd(); introEnd && *introEnd > in.mixInPoint() + 0.05)
        if (const auto bi = in.secondsPerBeat())
            introBeats = (*introEnd - in.mixInPoint()) / *bi;
    if (const auto outro = out.outroLength())
        outroBeats = *outro / b;
    double beats = 4;
    plannedByMarks_ = false;
    if (transitionstyle::isLong(plan.style)) {
        beats = DJEngine::transitionBeats(bars_ * 4, introBeats, outroBeats);
        plannedByMarks_ = introBeats || outroBeats;
    }
    plannedBeats_ = beats;
    const double length = b * beats;
    plan.realSeconds = length / rate(out);
    plan.startPosition = transitionstyle::isLong(plan.style)
                             ? out.transitionStart(length)
                             : std::max(out.motion()->position(), out.transitionStart(length) + length / 2);
    plan.ready = true;
    in.seek(in.mixInPoint());
    plannedStyle_ = plan.style;
    emit changed();
}

TransitionStyle AutoDJ::resolveStyle() {
    if (style_ != Style::smart)
        return style_;
    ++smartRotation_;
    static const std::vector<Style> missing{Style::echoOut, Style::cut};
    static const std::vector<Style> apart{Style::echoOut, Style::backspin, Style::echoOut, Style::cut};
    static const std::vector<Style> clash{Style::filter, Style::echoOut};
    static const std::vector<Style> fit{Style::bassSwap, Style::blend, Style::bassSwap, Style::filter};
    const auto pick = [this](const std::vector<Style>& table) {
        return table[std::size_t(smartRotation_ % std::int64_t(table.size()))];
    };
    const auto a = activeDeck().effectiveBPM();
    const auto c = idleDeck().bpm();
    if (!a || !c || *a <= 0 || *c <= 0)
        return pick(missing);
    const double m = std::min({std::abs(*c / *a - 1), std::abs(2 * *c / *a - 1), std::abs(*c / (2 * *a) - 1)});
    const double limit = std::min(settings_.pitchRange() / 100, 0.08) * (tempoMeet_ ? 1.8 : 1.0);
    if (m > limit)
        return pick(apart);
    const auto ka = activeDeck().shiftedKey(), kc = idleDeck().shiftedKey();
    if (ka && kc && MusicalKey::camelotDistance(*ka, *kc) >= 2)
        return pick(clash);
    return pick(fit);
}

void AutoDJ::meetTempo(Plan& plan) {
    if (!tempoMeet_ || plan.tempoMet || !transitionstyle::isLong(plan.style))
        return;
    DJDeck& out = activeDeck();
    const auto a = out.effectiveBPM();
    const auto c = idleDeck().bpm();
    const auto o = out.bpm();
    if (!a || !c || !o || *c <= 0 || *o <= 0)
        return;
    const double d = nearestMultiple(*c, *a) / *a - 1;
    if (std::abs(d) <= 0.03) {
        plan.tempoMet = true;
        return;
    }
    const double t = (plan.startPosition - out.motion()->position()) / rate(out);
    if (!(t > 3 && t <= 14))
        return;
    const double factor = 1 + std::clamp(d / 2, -0.03, 0.03);
    const double pitch = (factor * *a / *o - 1) * 100;
    plan.tempoMet = true;
    if (std::abs(pitch) <= settings_.pitchRange()) {
        out.clearSyncIfActive();
        out.addAutomation(DeckControls::Key::pitch, pitch, t - 0.4);
    }
}

// MARK: the step

void AutoDJ::tick() {
    if (!isActive_)
        return;
    DJDeck& active = activeDeck();
    if (!active.isPlaying() && !active.isLoading() && active.duration() > 0 && active.hasEnded() &&
        !(plan_ && plan_->began)) {
        advanceNow();
        return;
    }
    if (!plan_)
        prepareNext();
    if (!isPlaying())
        return;
    if (!plan_) {
        clock_->setSecondsToTransition(std::nullopt);
        return;
    }
    Plan plan = *plan_;
    if (plan.began) {
        if (!stepTransition(plan))
            plan_ = plan;
        return;
    }
    if (!plan.ready)
        return;
    DJDeck& out = activeDeck();
    const double position = out.motion()->position();
    if (forceNow_) {
        forceNow_ = false;
        plan.forced = true;
        const double p = position + 0.08;
        if (const auto b = out.secondsPerBeat()) {
            const double bar = 4 * *b;
            const double g = out.state().gridOffset();
            plan.startPosition = g + bar * std::ceil((p - g) / bar);
        } else {
            plan.startPosition = p;
        }
    }
    meetTempo(plan);
    clock_->setSecondsToTransition(std::max(0.0, std::ceil((plan.startPosition - position) / rate(out))));
    if (plannedStyle_ != plan.style) {
        plannedStyle_ = plan.style;
        emit changed();
    }
    if (position >= plan.startPosition || out.remainingTime() < 1.5)
        beginTransition(plan);
    plan_ = plan;
}

void AutoDJ::beginTransition(Plan& plan) {
    DJDeck& out = activeDeck();
    DJDeck& in = idleDeck();
    plan.began = true;
    plan.crossfaderFrom = engine_.mix()->crossfaderSubject();
    if (const auto a = out.effectiveBPM(), c = in.bpm(); a && c && *c > 0) {
        const double x = nearestMultiple(*a, *c);
        const double pitch = (x / *c - 1) * 100;
        if (std::abs(pitch) <= settings_.pitchRange())
            in.controls()->setPitch(pitch);
    }
    if (plan.style == Style::blend || plan.style == Style::bassSwap)
        in.controls()->setEqLow(-0.85);
    else if (plan.style == Style::filter)
        in.controls()->setFilter(-0.72);
    const double b = beatLength(out);
    const double r = rate(out);
    const bool phrase = transitionstyle::isLong(plan.style) && !plan.forced;
    double lead = 0.12;
    if (plan.style == Style::echoOut)
        lead = 1.5 * b / r;
    else if (plan.style == Style::backspin)
        lead = 0.9;
    plan.incomingStart = in.playInPhase(out, in.mixInPoint(), 1, phrase, lead);
    if (plan.style == Style::echoOut)
        out.echoOut(4);
    else if (plan.style == Style::backspin)
        out.backspin();
    in.startPhaseLock(out, plan.realSeconds + 12, true);
    plan.effectFired = true;
    clock_->setProgress(0);
    setStatus({State::transitioning, plan.style});
    clock_->setSecondsToTransition(0);
}

bool AutoDJ::stepTransition(Plan& plan) {
    DJDeck& out = activeDeck();
    DJDeck& in = idleDeck();
    const double p = in.motion()->position();
    const double t = (p - plan.incomingStart) / std::max(plan.realSeconds * rate(in), 0.2);
    const bool started = t >= 0 && p > plan.incomingStart + 0.01;
    const double x = started ? std::min(t, 1.0) : 0.0;
    clock_->setProgress(std::floor(100 * x) / 100);
    setStatus({State::transitioning, plan.style});

    const double from = plan.crossfaderFrom;
    const double e = ease(x);
    const auto setIfMoved = [](DeckControls& controls, DeckControls::Key key, double value) {
        const double now = key == DeckControls::Key::eqLow ? controls.eqLow() : controls.filter();
        if (std::abs(now - value) > 0.002)
            key == DeckControls::Key::eqLow ? controls.setEqLow(value) : controls.setFilter(value);
    };
    switch (plan.style) {
    case Style::blend: {
        setCrossfaderIfChanged(from + (target() - from) * e);
        const double w = std::clamp((e - 0.3) / 0.4, 0.0, 1.0);
        setIfMoved(*in.controls(), DeckControls::Key::eqLow, -0.85 * (1 - w));
        setIfMoved(*out.controls(), DeckControls::Key::eqLow, -0.85 * w);
        break;
    }
    case Style::bassSwap:
        setCrossfaderIfChanged(x < 0.5 ? from * (1 - ease(2 * x)) : target() * ease(2 * x - 1));
        if (x >= 0.5 && !plan.bassSwapped) {
            plan.bassSwapped = true;
            const double beat = beatLength(out) / rate(out);
            in.addAutomation(DeckControls::Key::eqLow, 0, beat);
            out.addAutomation(DeckControls::Key::eqLow, -1, beat);
        }
        break;
    case Style::filter:
        setCrossfaderIfChanged(from + (target() - from) * e);
        setIfMoved(*in.controls(), DeckControls::Key::filter, -0.72 * (1 - e));
        setIfMoved(*out.controls(), DeckControls::Key::filter, 0.75 * e);
        break;
    case Style::echoOut:
    case Style::cut:
    case Style::backspin:
    case Style::smart:
        if (started)
            engine_.mix()->setCrossfader(target());
        break;
    }

    bool finished = false;
    if (transitionstyle::isLong(plan.style))
        finished = started && t >= 1;
    else
        finished = started && p > plan.incomingStart + (plan.style == Style::echoOut ? 4 : 1) * beatLength(in);
    if (!finished)
        return false;
    plan_ = plan;
    finishTransition();
    return true;
}

void AutoDJ::finishTransition() {
    if (!plan_)
        return;
    const PlayerTrack track = plan_->track;
    DJDeck& out = activeDeck();
    DJDeck& in = idleDeck();
    in.stopPhaseLock();
    out.pause();
    out.controls()->setEqLow(0);
    out.controls()->setEqMid(0);
    out.controls()->setEqHigh(0);
    out.controls()->setFilter(0);
    in.controls()->setEqLow(0);
    in.controls()->setFilter(0);
    engine_.mix()->setCrossfader(target());
    if (const auto leaving = out.track())
        history_.push_back(*leaving);
    std::erase_if(upNext_, [&](const PlayerTrack& t) { return t.id == track.id; });
    if (requestedNextID_ == track.id)
        requestedNextID_.reset();
    forceNow_ = false;
    activeSide_ = activeSide_ == Side::a ? Side::b : Side::a;
    plan_.reset();
    setStatus({State::playing});
    plannedStyle_.reset();
    plannedByMarks_ = false;
    plannedBeats_.reset();
    if (creditCrossfade)
        creditCrossfade();
    if (onTrackChange)
        onTrackChange(track);
    if (tempoGlide && std::abs(in.controls()->pitch()) > 0.05)
        in.addAutomation(DeckControls::Key::pitch, 0, 45);
    emit changed();
}

} // namespace marovelle
