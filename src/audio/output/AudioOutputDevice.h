#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "audio/output/AudioTransport.h"
#include "platform/audio/AudioHardware.h"

namespace marovelle {

// One output device as the device layer reports it. Settings remember a device by its
// `uid`; the `id` changes when devices come and go.
struct AudioOutputDevice {
    std::uint32_t id = 0;
    QString uid;
    QString name;
    int channels = 0;
    AudioTransport transport;

    bool operator==(const AudioOutputDevice&) const = default;

    // The usable output devices in the device layer's order. The program's own cue links are left out.
    static std::vector<AudioOutputDevice> all(AudioHardware& hardware);
    static std::optional<AudioOutputDevice> withUID(const QString& uid, AudioHardware& hardware);
    static std::optional<std::uint32_t> defaultOutputID(AudioHardware& hardware);
    // Total output channels; 0 when they cannot be read.
    static int outputChannelCount(std::uint32_t id, AudioHardware& hardware);
    static std::optional<QString> stringProperty(std::uint32_t id, AudioHardware::StringProperty selector,
                                                 AudioHardware& hardware);
    // Seconds from the render to the speaker; nothing without a usable sample rate.
    static std::optional<double> outputLatency(std::uint32_t id, AudioHardware& hardware);

    // What the DJ engine shows when it plays through the system's default output.
    static QString systemOutputName();
};

std::size_t qHash(const AudioOutputDevice& device, std::size_t seed = 0);

}  // namespace marovelle

template <>
struct std::hash<marovelle::AudioOutputDevice> {
    std::size_t operator()(const marovelle::AudioOutputDevice& device) const { return marovelle::qHash(device); }
};
