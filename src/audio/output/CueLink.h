#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "audio/output/AudioOutputDevice.h"

namespace marovelle {

// Headphones on a second device: the master device and the headphone device joined into one
// device of this program. The master device is the clock; the headphone device plays a second
// stream fed from the channels after the master's, drift-corrected against the master's clock.
namespace CueLink {

struct Device {
    std::uint32_t id = 0;
    QString masterUID;
    QString headphoneUID;
    // First channel of the link that belongs to the headphone device (the master's channel count).
    int headphoneChannel = 0;
    int channels = 0;

    bool operator==(const Device&) const = default;
};

inline constexpr auto uidPrefix = "app.marovelle.cue-link";
inline constexpr auto name = "Marovelle Cue Link";

// Links of this and earlier runs: never listed, never joined into a new link.
bool isLinkUID(const QString& uid);
// "app.marovelle.cue-link.<pid>.<first 8 characters of a new UUID>".
QString makeUID();

// Joins the two devices; waits up to about 0.8 s for the headphone channels to appear.
// Nothing when the devices are the same, either is a link, or no headphone pair appears.
std::optional<Device> create(const AudioOutputDevice& master, const AudioOutputDevice& headphones,
                             AudioHardware& hardware);
void destroy(std::uint32_t id, AudioHardware& hardware);

// Whether an existing link can go on serving these devices with the headphone pair starting
// at `pairStart` inside the headphone device.
bool reusable(const Device& link, const QString& masterUID, const QString& headphoneUID, int pairStart,
              AudioHardware& hardware);

}  // namespace CueLink

}  // namespace marovelle
