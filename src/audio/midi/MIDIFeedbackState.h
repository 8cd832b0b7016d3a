#pragma once

#include <array>
#include <optional>
#include <vector>

#include "audio/midi/ControllerProfile.h"
#include "audio/midi/FeedbackLights.h"
#include "audio/midi/MIDIMessage.h"

namespace marovelle {

// The profile's lights and what was last sent to each, so a push sends only changes.
class MIDIFeedbackState {
public:
    struct Update {
        int index;
        MIDIMessage message;
        bool operator==(const Update&) const = default;
    };

    explicit MIDIFeedbackState(std::vector<ProfileOutput> outputs = {});

    const std::vector<ProfileOutput>& outputs() const { return m_outputs; }
    // The lights that changed, in a fixed order: deck A, deck B, FX select, master cue, pads.
    // Meters are refreshed at most every 0.05 s each.
    std::vector<Update> updates(const FeedbackLights& lights, double now);
    void recordSent(const Update& update) { m_sent[std::size_t(update.index)] = update.message; }
    void forgetSent();
    // Every output's resting value.
    std::vector<MIDIMessage> restingMessages() const;
    static MIDIMessage message(const ProfileOutput& output, std::uint8_t value);

private:
    void control(std::vector<Update>& out, DJControl c, bool lit, std::optional<double> parameter = std::nullopt) const;
    void meter(std::vector<Update>& out, DJControl c, double level, double now);
    void candidate(std::vector<Update>& out, int index, const MIDIMessage& m) const;
    void deck(std::vector<Update>& out, const DeckLights& d, bool sideB, double now);

    std::vector<ProfileOutput> m_outputs;
    std::vector<std::optional<MIDIMessage>> m_sent;
    std::array<std::optional<double>, 2> m_lastLevel{};
    std::array<std::vector<int>, djcontrol::count> m_byControl{};
    std::vector<int> m_selectedFXOutputs;
};

}  // namespace marovelle
