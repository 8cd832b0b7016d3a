#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace marovelle {

// How the channels the DJ engine renders are laid onto the output device's channels.
// Channels count from 0 here; a pair always starts at an even channel.
struct OutputChannelPlan {
    int renderChannels = 2;             // 2: master only; 4: master on 0–1, phones on 2–3
    std::optional<int> phonesRender;    // first render channel of the phones pair
    int masterFirst = 0;                // first device channel of the master pair
    std::optional<int> phonesFirst;     // first device channel of the phones pair
    // Per device channel the render channel feeding it, −1 for silence; none: identity layout.
    std::optional<std::vector<std::int32_t>> channelMap;
    bool masterFellBack = false;        // the requested pair was unusable: master on 1/2

    bool operator==(const OutputChannelPlan&) const = default;

    // Master-only plan; an unusable pair never fails but falls back to 1/2 and says so.
    static OutputChannelPlan masterOnly(int deviceChannels, int requestedFirst, int usableChannels, bool ignoreUsable);
    // 0 when 0 was requested, the requested first channel when usable, else nothing.
    static std::optional<int> usableMasterPair(int deviceChannels, int requestedFirst, int usableChannels,
                                               bool ignoreUsable);
    // i for the first render channels, −1 beyond; empty for a device without channels.
    static std::vector<std::int32_t> identityChannelMap(int renderChannels, int deviceChannels);
};

// "1/2" for channel 0, "3/4" for channel 2: shown to the user counted from 1.
QString channelPairLabel(int firstChannel);
// A channel name worth showing: trimmed, not empty and not just a number.
std::optional<QString> meaningfulChannelName(const std::optional<QString>& name);
// One name for the two channels of a pair ("Main Out L" and "Main Out R" give "Main Out").
std::optional<QString> combinedChannelName(const std::optional<QString>& a, const std::optional<QString>& b);
// The pair label, with " · " and the channels' common name when they have one.
QString channelPairTitle(int firstChannel, const std::vector<std::optional<QString>>& channelNames);

} // namespace marovelle
