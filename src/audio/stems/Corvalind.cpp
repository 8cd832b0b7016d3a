#include "audio/stems/Corvalind.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "audio/core/TrackAudio.h"
#include "audio/deck/AnalysisCache.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

using State = Corvalind::Step::State;

// Off the main thread: the cached analysis, made when missing; the decoded audio when
// stems are wanted or the analysis had to be made.
std::shared_ptr<TrackAudio> analyze(const QUuid& id, const QString& file, bool wantsStems) {
    const auto entry = AnalysisCache::load(id, file);
    if (entry && !wantsStems)
        return nullptr;
    auto opened = TrackAudio::open(file);
    if (!opened)
        return nullptr;
    std::shared_ptr<TrackAudio> audio = *opened;
    audio->decode();
    if (!audio->isComplete() || audio->decoded()->load(std::memory_order_acquire) < 1)
        return nullptr;
    if (!entry) {
        const auto made = audio->makeWaveform(100, true);
        if (made.waveform) {
            AnalysisCache::Entry fresh;
            fresh.waveform = *made.waveform;
            fresh.estimatedBPM = made.estimatedBPM;
            if (made.estimatedBPM) {
                fresh.grid = audio->detectBeatGrid(*made.estimatedBPM);
                if (fresh.grid)
                    fresh.gridInputBPM = made.estimatedBPM;
            }
            AnalysisCache::store(fresh, id, file);
        }
    }
    return audio;
}

}  // namespace

QString Corvalind::Step::State::label() const {
    switch (kind) {
    case waiting:
        return localizedText(MV_TEXT("wartet"));
    case analyzing:
        return localizedText(MV_TEXT("analysiert"));
    case separating:
        return localizedText(MV_TEXT("trennt"));
    case done:
        return localizedText(MV_TEXT("bereit"));
    case skipped:
    case failed:
        return text;
    }
    return {};
}

Corvalind::Corvalind(Services services, QObject* parent) : QObject(parent), m_services(std::move(services)) {
    QSettings& d = m_services.defaults;
    m_preparesStems = d.value(QStringLiteral("corvalindStems"), false).toBool();
    m_quality = d.value(QStringLiteral("corvalindQuality")).toString() == u"studio" ? StemAudio::Quality::studio
                                                                                     : StemAudio::Quality::balanced;
    m_mainsOnly = d.value(QStringLiteral("corvalindMains"), true).toBool();
}

void Corvalind::setPreparesStems(bool on) {
    m_preparesStems = on;
    m_services.defaults.setValue(QStringLiteral("corvalindStems"), on);
    emit changed();
}

void Corvalind::setQuality(StemAudio::Quality quality) {
    m_quality = quality;
    m_services.defaults.setValue(QStringLiteral("corvalindQuality"), StemAudio::rawName(quality));
    emit changed();
}

void Corvalind::setMainsOnly(bool on) {
    m_mainsOnly = on;
    m_services.defaults.setValue(QStringLiteral("corvalindMains"), on);
    refreshHold();
    emit changed();
}

std::optional<QString> Corvalind::currentHoldReason() const {
    const StemService::Stance stance = m_services.stance();
    if (stance == StemService::Stance::protective || stance == StemService::Stance::critical) {
        const QString reason = m_services.stanceReason();
        return reason.isEmpty() ? localizedText(MV_TEXT("Wartet auf ruhigere Zeiten")) : reason;
    }
    if (!m_mainsOnly)
        return std::nullopt;
    if (m_services.onBattery().value_or(false))
        return localizedText(MV_TEXT("Akkubetrieb · Corvalind wartet auf das Netzteil"));
    return std::nullopt;
}

void Corvalind::refreshHold() {
    if (m_running && m_holding && !currentHoldReason()) {
        m_holding = false;
        m_holdReason.clear();
        emit changed();
    }
}

void Corvalind::start(const std::vector<Player::Track>& tracks, const QString& name) {
    cancel();
    std::vector<Step> steps;
    for (const auto& t : tracks) {
        const QString path = t.url.toLocalFile();
        if (QFileInfo::exists(path))
            steps.push_back({t.id, t.title, path, std::max(0.0, m_services.libraryDuration(t.id)), {}, 0});
    }
    if (steps.empty()) {
        m_lastSummary = localizedText(MV_TEXT("Keiner dieser Titel liegt als Datei vor."));
        emit changed();
        return;
    }
    m_steps = std::move(steps);
    m_sourceName = name;
    m_lastSummary.reset();
    m_index = 0;
    m_cancelled = false;
    m_running = true;
    const quint64 generation = ++m_generation;
    emit changed();
    runStep(generation);
}

void Corvalind::runStep(quint64 generation) {
    if (generation != m_generation)
        return;
    if (m_index >= m_steps.size() || m_cancelled)
        return finish(generation);
    holdOrProcess(generation);
}

void Corvalind::holdOrProcess(quint64 generation) {
    if (!current(generation))
        return finish(generation);
    if (const auto reason = currentHoldReason()) {
        if (!m_holding || m_holdReason != *reason) {
            m_holding = true;
            m_holdReason = *reason;
            emit changed();
        }
        QPointer<Corvalind> self(this);
        m_services.clock.after(2000, [self, generation] {
            if (self)
                self->holdOrProcess(generation);
        });
        return;
    }
    if (m_holding) {
        m_holding = false;
        m_holdReason.clear();
        emit changed();
    }
    process(generation, m_steps[m_index]);
}

void Corvalind::process(quint64 generation, Step step) {
    update(step.id, {State::analyzing, {}});
    const bool wantsStems = m_preparesStems && m_services.stems.installed();
    const auto priority = m_services.stance() == StemService::Stance::free ? BackgroundWork::Priority::background
                                                                           : BackgroundWork::Priority::idle;
    m_services.work.run(
        priority, [id = step.id, file = step.url, wantsStems] { return analyze(id, file, wantsStems); }, this,
        [this, generation, step](std::shared_ptr<TrackAudio> audio) {
            if (!current(generation))
                return;
            const auto next = [this, generation] {
                ++m_index;
                runStep(generation);
            };
            if (!audio && !AnalysisCache::load(step.id, step.url)) {
                update(step.id, {State::failed, localizedText(MV_TEXT("Die Datei konnte nicht gelesen werden."))});
                return next();
            }
            if (audio && audio->sampleRate() > 0) {
                const auto it = std::find_if(m_steps.begin(), m_steps.end(), [&](const Step& s) { return s.id == step.id; });
                if (it != m_steps.end() && it->seconds <= 0) {
                    it->seconds = double(audio->decoded()->load(std::memory_order_acquire)) / audio->sampleRate();
                    emit changed();
                }
            }
            if (!m_preparesStems) {
                update(step.id, {State::done, {}});
                return next();
            }
            if (!m_services.stems.installed()) {
                update(step.id, {State::skipped, localizedText(MV_TEXT("Stem-Engine nicht eingerichtet"))});
                return next();
            }
            if (!audio) {
                update(step.id, {State::failed, localizedText(MV_TEXT("Die Datei konnte nicht gelesen werden."))});
                return next();
            }
            prepareStems(generation, step, audio);
        });
}

void Corvalind::prepareStems(quint64 generation, const Step& step, std::shared_ptr<TrackAudio> audio) {
    const auto next = [this, generation] {
        if (!current(generation))
            return;
        ++m_index;
        runStep(generation);
    };
    if (StemAudio::isReady(step.url, m_quality, audio->decoded()->load(std::memory_order_acquire), audio->sampleRate(),
                           m_services.dataFolder)) {
        update(step.id, {State::skipped, localizedText(MV_TEXT("Stems liegen bereits vor"))});
        return next();
    }
    update(step.id, {State::separating, {}}, 0.0);
    QPointer<Corvalind> self(this);
    StemService* stems = &m_services.stems;
    m_watcher = m_services.clock.every(400, [self, stems, id = step.id] {
        if (!self || !stems->owner())
            return;
        const auto jobs = stems->jobs();
        if (!jobs.empty() && std::find(jobs[0].trackIDs.begin(), jobs[0].trackIDs.end(), id) != jobs[0].trackIDs.end())
            self->update(id, {State::separating, {}}, stems->progress());
    });
    m_services.stems.prepare(audio, step.id, m_quality, step.title, StemService::Origin::batch,
                             [self, generation, id = step.id, next](StemService::Result result) {
                                 if (!self)
                                     return;
                                 self->m_services.clock.cancel(self->m_watcher);
                                 self->m_watcher = 0;
                                 // Its own batch, also when just cancelled; never a later one.
                                 const bool own = self->m_generation == generation ||
                                                  (self->m_cancelled && self->m_generation == generation + 1);
                                 if (!own)
                                     return;
                                 if (result)
                                     self->update(id, {State::done, {}}, 1.0);
                                 else if (result.error().cancelled)
                                     self->update(id, {State::skipped, localizedText(MV_TEXT("Abgebrochen"))});
                                 else
                                     self->update(id, {State::failed, result.error().message});
                                 next();
                             });
}

void Corvalind::finish(quint64 generation) {
    if (generation != m_generation || !m_running)
        return;
    m_running = false;
    m_holding = false;
    m_holdReason.clear();
    if (!m_cancelled)
        m_lastSummary = summary();
    emit changed();
}

void Corvalind::cancel() {
    m_cancelled = true;
    ++m_generation;
    m_running = false;
    m_holding = false;
    m_holdReason.clear();
    for (const Step& s : m_steps) {
        if (s.state.kind == State::analyzing || s.state.kind == State::separating)
            m_services.stems.cancel(s.id);
    }
    emit changed();
}

void Corvalind::update(const QUuid& id, Step::State state, std::optional<double> progress) {
    const auto it = std::find_if(m_steps.begin(), m_steps.end(), [&](const Step& s) { return s.id == id; });
    if (it == m_steps.end())
        return;
    bool changedAny = false;
    if (!(it->state == state)) {
        it->state = std::move(state);
        changedAny = true;
    }
    if (progress && std::abs(*progress - it->progress) > 0.01) {
        it->progress = *progress;
        changedAny = true;
    }
    if (changedAny)
        emit changed();
}

int Corvalind::finishedCount() const {
    return int(std::count_if(m_steps.begin(), m_steps.end(), [](const Step& s) {
        return s.state.kind == State::done || s.state.kind == State::skipped || s.state.kind == State::failed;
    }));
}

std::optional<double> Corvalind::remainingSeconds() const {
    if (!m_preparesStems)
        return std::nullopt;
    std::optional<double> total;
    for (const Step& s : m_steps) {
        if (s.state.kind != State::waiting && s.state.kind != State::analyzing && s.state.kind != State::separating)
            continue;
        const auto estimate = m_services.stems.estimatedSeconds(m_quality, s.seconds > 0 ? s.seconds : 240);
        if (!estimate)
            continue;
        const double share = s.state.kind == State::separating ? std::max(0.0, 1 - s.progress) : 1.0;
        total = total.value_or(0) + share * *estimate;
    }
    return total;
}

QString Corvalind::summary() const {
    int d = 0, s = 0, f = 0;
    for (const Step& step : m_steps) {
        d += step.state.kind == State::done;
        s += step.state.kind == State::skipped;
        f += step.state.kind == State::failed;
    }
    if (f >= 1)
        return localizedText(QStringLiteral("{0} vorbereitet, {1} übersprungen, {2} fehlgeschlagen"),
                             {QString::number(d), QString::number(s), QString::number(f)});
    if (s >= 1)
        return localizedText(QStringLiteral("{0} vorbereitet, {1} waren schon fertig"), {QString::number(d), QString::number(s)});
    return localizedText(QStringLiteral("{0} Titel vorbereitet"), {QString::number(d)});
}

}  // namespace marovelle
