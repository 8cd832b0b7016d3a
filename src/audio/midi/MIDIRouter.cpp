#include "audio/midi/MIDIRouter.h"

namespace marovelle {

MIDIRouter::MIDIRouter(std::optional<ControllerProfile> profile) : m_profile(std::move(profile)) { rebuild(); }

void MIDIRouter::load(std::optional<ControllerProfile> profile) {
    m_profile = std::move(profile);
    m_wide.clear();
    takeover.forget();
    m_fxSides = 1;
    m_deckLayers = {};
    rebuild();
}

std::uint32_t MIDIRouter::key(const MIDIMessage& m) {
    std::uint8_t type = m.type();
    if (type == 0x80)
        type = 0x90;  // a note's press and release share one key
    return key(type, m.channel(), type == 0xE0 ? 0 : m.data1);
}

void MIDIRouter::rebuild() {
    m_entries.clear();
    m_lowHalves.clear();
    m_fxSelects.clear();
    m_layerNotes.clear();
    m_layerChannels.clear();
    if (!m_profile)
        return;
    for (const ProfileDeckLayer& layer : m_profile->deckLayers.value_or(std::vector<ProfileDeckLayer>{})) {
        if (layer.number)
            m_layerNotes[key(layer.kind, layer.channel, *layer.number)] = layer;
        else
            m_layerChannels[key(layer.kind, layer.channel, 0)] = layer;
    }
    for (const ProfileControl& c : m_profile->controls) {
        const std::uint8_t number = c.encoding == MIDIEncoding::pitchBend14 ? 0 : c.number;
        m_entries[key(c.kind, c.channel, number)] = Entry{c, std::nullopt};
        if (c.encoding == MIDIEncoding::absolute14)
            m_lowHalves[key(0xB0, c.channel, std::uint8_t(c.lowHalfNumber()))] = c;
    }
    // A low half beyond 127, or one another control takes, never reaches the pairing.
    for (auto& [k, entry] : m_entries) {
        const ProfileControl& c = entry.control;
        if (c.encoding != MIDIEncoding::absolute14)
            continue;
        const int low = c.lowHalfNumber();
        entry.highOnly = low > 127 || m_entries.contains(key(0xB0, c.channel, std::uint8_t(low)));
    }
    for (const ProfileFXSelect& f : m_profile->fxSelect.value_or(std::vector<ProfileFXSelect>{}))
    {
        const QString side = f.side.toLower();
        const std::uint8_t sides = side == QLatin1StringView("a") ? 1 : side == QLatin1StringView("b") ? 2 : 0;
        m_fxSelects[key(f.kind, f.channel, f.number)].push_back(FXSelect{f.value, sides, f.on});
    }
}

bool MIDIRouter::isKnown(const MIDIMessage& m) const {
    const std::uint32_t k = key(m);
    if (m_entries.contains(k) || m_lowHalves.contains(k) || m_fxSelects.contains(k) || m_layerNotes.contains(k))
        return true;
    const std::uint8_t type = m.type();
    return (type == 0x90 || type == 0x80) && m_layerChannels.contains(key(0x90, m.channel(), 0));
}

template <class Each>
void MIDIRouter::forTargets(const ProfileControl& c, Each&& each) const {
    if (c.hardwareOnly.value_or(false))
        return;
    if (!c.followsFXSelect.value_or(false)) {
        for (DJControl t : c.controls)
            each(t);
        return;
    }
    const std::uint8_t sides = m_fxSides == 0 ? 1 : m_fxSides;
    for (DJControl t : c.controls) {
        const auto s = djcontrol::side(t);
        if (!s || (sides & bit(*s)))
            each(t);
    }
}

void MIDIRouter::handle(const MIDIMessage& m, std::vector<ControlEvent>& events, const SoftwareValue* softwareValue) {
    const std::uint32_t k = key(m);
    const std::uint8_t type = m.type();

    // Deck layer: a note that switches one side of the controller.
    if (type == 0x90 && m.data2 != 0) {
        const ProfileDeckLayer* record = nullptr;
        if (const auto it = m_layerNotes.find(k); it != m_layerNotes.end())
            record = &it->second;
        else if (const auto ch = m_layerChannels.find(key(0x90, m.channel(), 0)); ch != m_layerChannels.end())
            record = &ch->second;
        if (record && (record->side == QLatin1StringView("a") || record->side == QLatin1StringView("b"))) {
            const Side side = record->side == QLatin1StringView("a") ? Side::a : Side::b;
            std::optional<int>& current = m_deckLayers[std::size_t(side)];
            if (record->layer != current.value_or(side == Side::a ? 1 : 2)) {
                current = record->layer;
                events.push_back(ControlEvent{side == Side::a ? DJControl::deckLayerA : DJControl::deckLayerB,
                                              double(record->layer), ControlEvent::Kind::button, std::nullopt, false});
            }
        }
    }

    // FX select: a matching value chooses sides and ends routing.
    if (const auto it = m_fxSelects.find(k); it != m_fxSelects.end()) {
        bool matched = false;
        for (const FXSelect& f : it->second) {
            if (f.value != m.data2)
                continue;
            matched = true;
            if (f.on)
                m_fxSides |= f.sides;
            else
                m_fxSides &= std::uint8_t(~f.sides);
        }
        if (matched)
            return;
    }

    const auto entry = m_entries.find(k);

    // The low half of a 14-bit pair.
    if (type == 0xB0 && entry == m_entries.end()) {
        if (const auto low = m_lowHalves.find(k); low != m_lowHalves.end()) {
            const ProfileControl& c = low->second;
            if (const auto high = m_wide.takeHigh(m.channel(), c.number))
                absoluteStep(c, midiencoding::position14((*high << 7) | m.data2), events, softwareValue);
            return;
        }
    }
    if (entry == m_entries.end())
        return;
    const ProfileControl& c = entry->second.control;
    switch (c.encoding) {
    case MIDIEncoding::absolute7:
        absoluteStep(c, midiencoding::position7(m.data2), events, softwareValue);
        break;
    case MIDIEncoding::pitchBend14:
        absoluteStep(c, midiencoding::pitchBend(m.data1, m.data2), events, softwareValue);
        break;
    case MIDIEncoding::absolute14:
        if (entry->second.highOnly)
            absoluteStep(c, midiencoding::position7(m.data2), events, softwareValue);
        else if (const auto earlier = m_wide.storeHigh(m.channel(), c.number, m.data2))
            absoluteStep(c, midiencoding::position14(*earlier), events, softwareValue);
        break;
    case MIDIEncoding::button:
        buttonStep(c, m, events);
        break;
    default:
        relativeStep(entry->second, m.data2, events);
        break;
    }
}

void MIDIRouter::absoluteStep(const ProfileControl& c, double position, std::vector<ControlEvent>& events,
                              const SoftwareValue* softwareValue) {
    const double v = c.invert.value_or(false) ? 1 - position : position;
    const bool judged = softTakeoverEnabled && c.takeover.value_or(midiencoding::isAbsolute(c.encoding));
    forTargets(c, [&](DJControl t) {
        if (judged) {
            const std::optional<double> sw = softwareValue && *softwareValue ? (*softwareValue)(t) : std::nullopt;
            if (!takeover.admit(t, v, sw))
                return;
        }
        events.push_back(ControlEvent{t, v, ControlEvent::Kind::absolute, c.parameter, false});
    });
}

void MIDIRouter::relativeStep(Entry& entry, std::uint8_t data2, std::vector<ControlEvent>& events) {
    const ProfileControl& c = entry.control;
    MIDIEncoding encoding = c.encoding;
    if (encoding == MIDIEncoding::relativeAuto) {
        if (const auto style = midiencoding::detectedOffsetStyle(data2))
            entry.offsetStyle = style;
        encoding = entry.offsetStyle.value_or(false) ? MIDIEncoding::relativeOffset : MIDIEncoding::relativeTwos;
    }
    double d = midiencoding::step(data2, encoding);
    if (c.scale)
        d *= *c.scale;
    if (d == 0)
        return;
    const double value = c.invert.value_or(false) ? -d : d;
    forTargets(c, [&](DJControl t) { events.push_back(ControlEvent{t, value, ControlEvent::Kind::relative, c.parameter, false}); });
}

void MIDIRouter::buttonStep(const ProfileControl& c, const MIDIMessage& m, std::vector<ControlEvent>& events) {
    const std::uint8_t type = m.type();
    const bool press = (type == 0x90 || type == 0xB0) && m.data2 > 0;
    if (c.onRelease.value_or(false)) {
        if (!press)
            forTargets(c, [&](DJControl t) { events.push_back(ControlEvent{t, 1.0, ControlEvent::Kind::button, c.parameter, false}); });
        return;
    }
    forTargets(c, [&](DJControl t) {
        if (press)
            events.push_back(ControlEvent{t, 1.0, ControlEvent::Kind::button, c.parameter, false});
        else if (djcontrol::isMomentary(t))
            events.push_back(ControlEvent{t, 0.0, ControlEvent::Kind::button, c.parameter, false});
    });
}

}  // namespace marovelle
