#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "audio/midi/ControlEvent.h"
#include "audio/midi/ControllerProfile.h"
#include "audio/midi/MIDIEncoding.h"
#include "audio/midi/MIDIMessage.h"
#include "audio/midi/SoftTakeover.h"

namespace marovelle {

// Turns parsed messages into control events by the active profile, compiled once into tables
// keyed by message type, channel and number. Besides plain controls it keeps the controller's
// deck layers, FX select, 14-bit pairs and soft takeover. Main thread; routing never allocates
// as long as the caller's event array has room.
class MIDIRouter {
public:
    // The software's current value of a control on the 0 … 1 scale, or nothing.
    using SoftwareValue = std::function<std::optional<double>(DJControl)>;

    explicit MIDIRouter(std::optional<ControllerProfile> profile = std::nullopt);

    // A new profile: tables rebuilt, every pairing, style, takeover, FX and layer memory forgotten.
    void load(std::optional<ControllerProfile> profile);
    const std::optional<ControllerProfile>& profile() const { return m_profile; }

    // Routes one message, appending its events. Without software values every absolute value passes.
    void handle(const MIDIMessage& message, std::vector<ControlEvent>& events, const SoftwareValue* softwareValue = nullptr);
    bool isKnown(const MIDIMessage& message) const;

    static std::uint32_t key(std::uint8_t type, std::uint8_t channel, std::uint8_t number) {
        return std::uint32_t(type & 0xF0) << 16 | std::uint32_t(channel & 0x0F) << 8 | number;
    }
    static std::uint32_t key(const MIDIMessage& m);

    bool softTakeoverEnabled = true;
    SoftTakeover takeover;

    // Deck sides the FX-following controls act on (bit 0 side a, bit 1 side b).
    std::uint8_t fxSides() const { return m_fxSides; }
    bool fxSideOn(Side side) const { return m_fxSides & bit(side); }
    // The side's layer, when it switched since the last load.
    std::optional<int> deckLayer(Side side) const { return m_deckLayers[std::size_t(side)]; }

private:
    struct Entry {
        ProfileControl control;
        std::optional<bool> offsetStyle;  // detected convention of a relativeAuto control
        bool highOnly = false;             // a 14-bit control whose low half can never arrive
    };
    static std::uint8_t bit(Side side) { return side == Side::a ? 1 : 2; }
    void rebuild();
    template <class Each>
    void forTargets(const ProfileControl& c, Each&& each) const;
    void absoluteStep(const ProfileControl& c, double position, std::vector<ControlEvent>& events,
                      const SoftwareValue* softwareValue);
    void relativeStep(Entry& entry, std::uint8_t data2, std::vector<ControlEvent>& events);
    void buttonStep(const ProfileControl& c, const MIDIMessage& m, std::vector<ControlEvent>& events);

    std::optional<ControllerProfile> m_profile;
    std::unordered_map<std::uint32_t, Entry> m_entries;
    std::unordered_map<std::uint32_t, ProfileControl> m_lowHalves;
    struct FXSelect {
        std::uint8_t value;
        std::uint8_t sides;  // 0 for a side that is neither a nor b
        bool on;
    };
    std::unordered_map<std::uint32_t, std::vector<FXSelect>> m_fxSelects;
    std::unordered_map<std::uint32_t, ProfileDeckLayer> m_layerNotes;
    std::unordered_map<std::uint32_t, ProfileDeckLayer> m_layerChannels;
    MIDIWideValues m_wide;
    std::uint8_t m_fxSides = 1;
    std::array<std::optional<int>, 2> m_deckLayers{};
};

}  // namespace marovelle
