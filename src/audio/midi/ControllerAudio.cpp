#include "audio/midi/ControllerAudio.h"

#include <algorithm>

namespace marovelle::ControllerAudio {

namespace {

int firstOr(const std::vector<int>& channels, int fallback) { return channels.empty() ? fallback : channels.front(); }

struct Candidate {
    ControllerProfile profile;
    bool seenOverMIDI = false;
};

bool hasCandidate(const std::vector<Candidate>& candidates, const QString& id) {
    return std::ranges::any_of(candidates, [&](const Candidate& c) { return c.profile.id == id; });
}

}  // namespace

QString Advice::key() const {
    if (const auto* adopt = std::get_if<Adopt>(&kind))
        return QStringLiteral("audio:") + adopt->output.uid;
    if (const auto* few = std::get_if<TooFewChannels>(&kind))
        return QStringLiteral("audio:") + few->output.uid;
    return QStringLiteral("midi:") + profileID;
}

int requiredChannels(const ProfileAudio& layout) {
    const int m = layout.master.empty() ? 2 : std::ranges::max(layout.master);
    if (!layout.headphones.empty())
        return std::max(m, std::ranges::max(layout.headphones));
    return m < 5 ? 4 : m;
}

std::optional<ControllerProfile> profileForDevice(const QString& deviceName, const std::vector<ControllerProfile>& profiles) {
    for (const ControllerProfile& p : profiles)
        if (p.audio && ControllerProfile::matches(deviceName, p.audio->deviceNames))
            return p;
    return std::nullopt;
}

std::optional<int> headphoneChannel(const AudioOutputDevice& device, int current, const std::optional<ProfileAudio>& layout) {
    const bool fits = current >= 0 && current + 1 < device.channels;
    if (!layout)
        return fits ? current : 0;
    if (device.channels < requiredChannels(*layout))
        return std::nullopt;
    const int master = firstOr(layout->master, 1) - 1;
    if (fits && (current + 1 < master || master + 1 < current))
        return current;
    return firstOr(layout->headphones, 3) - 1;
}

std::optional<int> headphonePair(const AudioOutputDevice& device, int current, const std::vector<ControllerProfile>& profiles) {
    const auto profile = profileForDevice(device.name, profiles);
    return headphoneChannel(device, current, profile ? profile->audio : std::nullopt);
}

std::optional<std::pair<AudioOutputDevice, int>> suggestHeadphoneInterface(const std::vector<AudioOutputDevice>& devices,
                                                                         std::optional<std::uint32_t> leaveOut,
                                                                         const std::vector<ControllerProfile>& profiles) {
    std::vector<std::pair<AudioOutputDevice, std::optional<ControllerProfile>>> candidates;
    for (const AudioOutputDevice& d : devices) {
        if (leaveOut && d.id == *leaveOut)
            continue;
        const auto t = d.transport.value();
        if (t == AudioTransport::bluetooth || t == AudioTransport::display || t == AudioTransport::airPlay ||
            t == AudioTransport::virtual_)
            continue;
        candidates.emplace_back(d, profileForDevice(d.name, profiles));
    }
    const auto plain = [](const auto& c) { return !c.second; };
    if (std::ranges::any_of(candidates, plain)) {
        for (const auto& c : candidates)
            if (plain(c) && c.first.transport.value() == AudioTransport::usb)
                return std::pair(c.first, 0);
        return std::pair(std::ranges::find_if(candidates, plain)->first, 0);
    }
    for (const auto& [device, profile] : candidates)
        if (device.channels >= requiredChannels(*profile->audio))
            return std::pair(device, firstOr(profile->audio->headphones, 3) - 1);
    return std::nullopt;
}

std::optional<Advice> advise(const QStringList& midiDeviceNames, const std::vector<ControllerProfile>& profiles,
                             const std::vector<AudioOutputDevice>& outputs, const Selection& selection,
                             const std::set<QString>& dismissed, std::optional<int> macOSMajor) {
    std::vector<Candidate> candidates;
    for (const QString& name : midiDeviceNames) {
        // The first profile that knows the device decides, with or without a sound card.
        const auto profile = ControllerProfile::matching(name, profiles);
        if (profile && profile->audio && !hasCandidate(candidates, profile->id))
            candidates.push_back({*profile, true});
    }
    for (const AudioOutputDevice& d : outputs) {
        const auto profile = profileForDevice(d.name, profiles);
        if (profile && !hasCandidate(candidates, profile->id))
            candidates.push_back({*profile, false});
    }

    for (const Candidate& c : candidates) {
        const ProfileAudio& layout = *c.profile.audio;
        const auto device = std::ranges::find_if(
            outputs, [&](const AudioOutputDevice& d) { return ControllerProfile::matches(d.name, layout.deviceNames); });
        Advice advice{SoundcardMissing{}, c.profile.shortName(), c.profile.id};
        if (device == outputs.end()) {
            if (!c.seenOverMIDI)
                continue;
            std::optional<int> unsupported;
            if (layout.unsupportedFromMacOS && macOSMajor && *macOSMajor >= *layout.unsupportedFromMacOS)
                unsupported = layout.unsupportedFromMacOS;
            advice.kind = SoundcardMissing{unsupported};
        } else {
            const QString selected = selection.outputUID.isEmpty() ? selection.systemOutputUID : selection.outputUID;
            const bool laidOut = selected == device->uid && selection.masterChannel == firstOr(layout.master, 1) - 1 &&
                                 selection.routing == HeadphoneRouting::channels &&
                                 selection.headphoneChannel == firstOr(layout.headphones, 3) - 1;
            if (laidOut)
                continue;
            if (selection.routing == HeadphoneRouting::device && selection.headphoneDeviceUID == device->uid)
                continue;
            if (device->channels < requiredChannels(layout))
                advice.kind = TooFewChannels{*device, layout};
            else
                advice.kind = Adopt{*device, layout};
        }
        if (dismissed.contains(advice.key()))
            continue;
        return advice;
    }
    return std::nullopt;
}

}  // namespace marovelle::ControllerAudio
