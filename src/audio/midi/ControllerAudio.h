#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "audio/midi/ControllerProfile.h"
#include "audio/output/AudioOutputDevice.h"
#include "audio/output/HeadphoneRouting.h"

namespace marovelle {

// A DJ controller's own sound card: recognising it, comparing the output choice with what its
// profile lays out, and the headphone pair rules the engine and the cue link share.
namespace ControllerAudio {

struct Adopt {
    AudioOutputDevice output;
    ProfileAudio layout;
    bool operator==(const Adopt&) const = default;
};
struct TooFewChannels {
    AudioOutputDevice output;
    ProfileAudio layout;
    bool operator==(const TooFewChannels&) const = default;
};
struct SoundcardMissing {
    std::optional<int> unsupportedFromMacOS;
    bool operator==(const SoundcardMissing&) const = default;
};

struct Advice {
    std::variant<Adopt, TooFewChannels, SoundcardMissing> kind;
    QString controller;  // the profile's short name
    QString profileID;
    bool operator==(const Advice&) const = default;

    // Under which a dismissal is remembered: "audio:" + device UID, or "midi:" + profile id.
    QString key() const;
};

// The current output choice, from the DJ settings.
struct Selection {
    QString outputUID;  // empty: the system output
    int masterChannel = 0;
    HeadphoneRouting routing = HeadphoneRouting::off;
    int headphoneChannel = 2;
    QString headphoneDeviceUID;
    QString systemOutputUID;  // UID of the default output, empty when there is none
};

// Output channels a device needs for a layout.
int requiredChannels(const ProfileAudio& layout);

// The first profile whose audio section's `deviceNames` match an audio device name.
std::optional<ControllerProfile> profileForDevice(const QString& deviceName, const std::vector<ControllerProfile>& profiles);

// The headphone pair start to use on a device, or nothing when it cannot serve the layout.
std::optional<int> headphoneChannel(const AudioOutputDevice& device, int current, const std::optional<ProfileAudio>& layout);

// The same for the layout of the first profile whose sound card is this device.
std::optional<int> headphonePair(const AudioOutputDevice& device, int current, const std::vector<ControllerProfile>& profiles);

// A second device for the headphones and its pair start: a wired device that is no known
// controller first (USB preferred), else a controller whose sound card serves its layout.
std::optional<std::pair<AudioOutputDevice, int>> suggestHeadphoneInterface(const std::vector<AudioOutputDevice>& devices,
                                                                         std::optional<std::uint32_t> leaveOut,
                                                                         const std::vector<ControllerProfile>& profiles);

// `macOSMajor` is the running macOS major version; nothing on other systems, where a
// profile's "unsupported from macOS" mark never applies.
std::optional<Advice> advise(const QStringList& midiDeviceNames, const std::vector<ControllerProfile>& profiles,
                             const std::vector<AudioOutputDevice>& outputs, const Selection& selection,
                             const std::set<QString>& dismissed, std::optional<int> macOSMajor);

}  // namespace ControllerAudio

}  // namespace marovelle
