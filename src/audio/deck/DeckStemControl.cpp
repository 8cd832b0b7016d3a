#include "audio/deck/DeckStemControl.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "audio/deck/DJDeck.h"
#include "audio/deck/DeckLoader.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

using Op = B2BAction::Operation;
using Part = StemAudio::Part;

std::size_t lane(Part part) { return static_cast<std::size_t>(part); }

QString qualityText(StemAudio::Quality quality) {
    return quality == StemAudio::Quality::studio ? QStringLiteral("studio") : QStringLiteral("balanced");
}

}  // namespace

void DeckStemControl::setMixerMode(DeckState::MixerMode mode) {
    if (m_deck.offer(Op::mixerMode, {}, false, std::nullopt, DeckState::rawValue(mode)))
        return;
    DeckState& state = m_deck.state();
    if (state.mixerMode() == mode)
        return;
    state.setMixerMode(mode);
    // Every knob has to be picked up again in its new meaning.
    m_pickup = {0, 1, 2};
    m_previous.clear();
    state.setShowsStemWaveforms(mode == DeckState::MixerMode::stems);
    if (mode == DeckState::MixerMode::stems)
        prepareStemsIfPossible();
}

void DeckStemControl::setLowerStem(Part part) {
    if (m_deck.offer(Op::lowerStem, {double(lane(part))}))
        return;
    if ((part != Part::drums && part != Part::bass) || part == m_deck.state().lowerStem())
        return;
    m_deck.state().setLowerStem(part);
    m_pickup.insert(2);
    m_previous.erase(2);
}

void DeckStemControl::applyStemMix(const StemMixState& mix) {
    if (!m_deck.state().stemsReady() || !m_deck.core())
        return;
    DeckCommand command;
    command.kind = DeckCommand::Kind::stemMix;
    command.stemGains = mix.gains;
    if (!m_deck.send(command))
        return;
    m_mix = mix;
    m_deck.state().setStemGains(mix.gains);
    m_deck.state().setStemSolo(mix.solo);
}

void DeckStemControl::setStemGain(Part part, double gain) {
    if (m_deck.offer(Op::stemGain, {double(lane(part)), gain}) || !m_deck.state().stemsReady() ||
        !std::isfinite(gain))
        return;
    StemMixState mix = m_mix;
    mix.setGain(part, float(std::clamp(gain, 0.0, 1.0)));
    applyStemMix(mix);
}

void DeckStemControl::toggleStem(Part part, bool solo) {
    if (m_deck.offer(Op::toggleStem, {double(lane(part))}, solo) || !m_deck.state().stemsReady())
        return;
    StemMixState mix = m_mix;
    if (solo) {
        mix.toggleSolo(part);
    } else {
        if (mix.beforeSolo)
            mix.replaceGains(*mix.beforeSolo);
        // A mute toggle brings the stem back at the level it had.
        mix.setGain(part, mix.gains[lane(part)] > 0 ? 0.0f : mix.remembered[lane(part)]);
    }
    applyStemMix(mix);
}

void DeckStemControl::setStemMix(const DeckState::StemGains& gains) {
    if (m_deck.offer(Op::stemMix, {gains[0], gains[1], gains[2], gains[3]}) ||
        !std::ranges::all_of(gains, [](float g) { return std::isfinite(g) && g >= 0 && g <= 1; }))
        return;
    StemMixState mix = m_mix;
    mix.replaceGains(gains);
    applyStemMix(mix);
}

void DeckStemControl::setChannelKnob(int knob, double value) {
    if (knob < 0 || knob > 2 || !std::isfinite(value))
        return;
    const double p = std::clamp(value, 0.0, 1.0);
    DeckState& state = m_deck.state();
    const Part parts[] = {Part::vocals, Part::instruments, state.lowerStem()};
    const Part part = parts[knob];
    const bool stems = state.mixerMode() == DeckState::MixerMode::stems;
    if (stems && !state.stemsReady())
        return;
    DeckControls& strip = *m_deck.controls();
    const DeckControls::Key bands[] = {DeckControls::Key::eqHigh, DeckControls::Key::eqMid, DeckControls::Key::eqLow};
    const double current = stems ? state.stemGains()[lane(part)] : (strip.value(bands[knob]) + 1) * 0.5;
    if (m_pickup.contains(knob)) {
        const auto previous = m_previous.find(knob);
        const double prev = previous != m_previous.end() ? previous->second : p;
        m_previous[knob] = p;
        // Picked up when close, or when the hardware knob crossed the value between two readings.
        const bool crossed = (p - current) * (prev - current) < 0;
        if (!(std::abs(p - current) < 0.025 || crossed))
            return;
        m_pickup.erase(knob);
    }
    if (stems)
        setStemGain(part, p);
    else
        strip.set(bands[knob], 2 * p - 1);
}

void DeckStemControl::prepareStemsIfPossible() {
    const DeckState& state = m_deck.state();
    const DeckServices& services = m_deck.services();
    if (state.stemsReady() || state.stemsLoading() || state.stemsChecking() || !services.stemsInstalled ||
        !services.stemsInstalled())
        return;
    prepareStems(services.preferredStemQuality ? services.preferredStemQuality() : StemAudio::Quality::balanced);
}

void DeckStemControl::prepareStems(StemAudio::Quality quality) {
    if (m_deck.offer(Op::prepareStems, {}, false, std::nullopt, qualityText(quality)))
        return;
    DeckState& state = m_deck.state();
    const std::shared_ptr<TrackAudio> audio = m_deck.audio();
    const DeckServices& services = m_deck.services();
    if (!audio || !audio->isComplete() || !state.track() || state.stemsLoading() || state.stemsChecking() ||
        state.isLoading() || !services.prepareStems)
        return;
    state.setStemsLoading(true);
    state.setStemError(std::nullopt);
    const QUuid request = m_request = QUuid::createUuid();
    QPointer<DJDeck> deck(&m_deck);
    services.prepareStems(*state.track(), audio, quality, m_deck.side, [deck, request](DeckServices::StemResult result) {
        if (!deck || deck->stems().m_request != request)
            return;
        DeckState& state = deck->state();
        if (result && *result) {
            const auto& gains = state.stemGains();
            if (std::ranges::any_of(gains, [](float g) { return g != 1; }))
                state.setStemError(localizedText(QStringLiteral(
                    "Neue Stems gespeichert. ORIGINAL wählen und den Titel neu laden, um sie zu verwenden.")));
            else
                deck->stems().installStems(*result);
        } else if (!result) {
            state.setStemError(result.error());
        }
        state.setStemsLoading(false);
    });
}

void DeckStemControl::checkCachedStems(const std::shared_ptr<TrackAudio>& audio) {
    const DeckServices& services = m_deck.services();
    if (!audio || !services.cachedStems)
        return;
    m_deck.state().setStemsChecking(true);
    const QUuid request = m_request;
    const QString file = audio->url();
    const std::int64_t frames = audio->decoded()->load(std::memory_order_acquire);
    const double rate = audio->sampleRate();
    QPointer<DJDeck> deck(&m_deck);
    m_deck.runInBackground(BackgroundWork::Priority::background, [deck, request, look = services.cachedStems, file,
                                                                  frames, rate] {
        DeckServices::StemResult found = look(file, frames, rate);
        DJDeck::later(deck, [request, found = std::move(found)](DJDeck& deck) {
            DeckState& state = deck.state();
            if (deck.stems().m_request != request || state.stemsLoading())
                return;
            state.setStemsChecking(false);
            if (!found) {
                state.setStemError(found.error());
            } else if (*found) {
                deck.stems().installStems(*found);
            } else {
                const auto& automatic = deck.services().automaticStems;
                if (state.mixerMode() == DeckState::MixerMode::stems || (automatic && automatic()))
                    deck.stems().prepareStemsIfPossible();
            }
        });
    });
}

void DeckStemControl::installStems(const std::shared_ptr<StemAudio>& stems) {
    const std::shared_ptr<TrackAudio> audio = m_deck.audio();
    DeckCore* core = m_deck.core();
    if (!stems || !audio || !core || stems->metadata.frames != audio->decoded()->load(std::memory_order_acquire) ||
        stems->metadata.sampleRate != audio->sampleRate() ||
        stems->samples.size() < static_cast<std::size_t>(stems->metadata.frames) * 8)
        return;
    DeckCommand command;
    command.kind = DeckCommand::Kind::setStems;
    command.stems = stems->samples.data();
    command.stemFrames = stems->metadata.frames;
    // The render reads the samples until a later hand-over in this slot was applied.
    if (!core->commands.sendHandover<DeckCore::kStemSlot>(command, stems))
        return;
    m_stemAudio = stems;
    DeckState& state = m_deck.state();
    state.setStemQuality(stems->metadata.quality);
    state.setStemWaveforms(stems->waveforms);
    state.setStemsReady(true);
}

void DeckStemControl::resetStems() {
    m_request = QUuid::createUuid();
    if (DeckCore* core = m_deck.core()) {
        DeckCommand command;
        command.kind = DeckCommand::Kind::setStems;
        // Refused, the render keeps reading the old stems and the slot keeps them alive.
        core->commands.sendHandover<DeckCore::kStemSlot>(command, nullptr);
    }
    m_stemAudio.reset();
    DeckState& state = m_deck.state();
    state.setStemsReady(false);
    state.setStemsLoading(false);
    state.setStemsChecking(false);
    state.setStemError(std::nullopt);
    state.setStemQuality(std::nullopt);
    state.setStemGains({1, 1, 1, 1});
    m_mix = StemMixState{};
    state.setStemSolo(std::nullopt);
    state.setStemWaveforms(std::nullopt);
    m_pickup.clear();
    m_previous.clear();
}

std::optional<QString> DeckStemControl::stemMixLabel() const {
    const DeckState& state = m_deck.state();
    const auto& gains = state.stemGains();
    if (!state.stemsReady() || std::ranges::all_of(gains, [](float g) { return g == 1; }))
        return std::nullopt;
    QStringList names;
    const QString labels[] = {QStringLiteral("VOCALS"), QStringLiteral("DRUMS"), QStringLiteral("BASS"),
                              localizedText(QStringLiteral("MUSIK"))};
    for (std::size_t i = 0; i < gains.size(); ++i)
        if (gains[i] > 0.001f)
            names << labels[i];
    if (names.isEmpty())
        return localizedText(QStringLiteral("STEMS · STUMM"));
    return QStringLiteral("STEMS · ") + names.join(QStringLiteral(" + "));
}

}  // namespace marovelle
