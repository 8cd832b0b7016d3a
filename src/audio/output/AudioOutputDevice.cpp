#include "audio/output/AudioOutputDevice.h"

#include <numeric>

#include "text/TextLookup.h"
#include "audio/output/CueLink.h"
#include "platform/audio/AudioHardware.h"

namespace marovelle {

namespace {

// Sum of the output streams' channels; nothing when the configuration cannot be read or is empty.
std::optional<int> outputChannelSum(AudioHardware& hardware, std::uint32_t id) {
    const auto streams = hardware.outputStreamChannels(id);
    if (!streams || streams->empty())
        return std::nullopt;
    return std::accumulate(streams->begin(), streams->end(), 0);
}

}  // namespace

std::vector<AudioOutputDevice> AudioOutputDevice::all(AudioHardware& hardware) {
    std::vector<AudioOutputDevice> devices;
    const auto ids = hardware.deviceIDs();
    if (!ids)
        return devices;
    for (const std::uint32_t id : *ids) {
        const auto channels = outputChannelSum(hardware, id);
        if (!channels || *channels == 0)
            continue;  // input only
        const auto uid = hardware.stringProperty(id, AudioHardware::StringProperty::uid);
        if (!uid || uid->isNull() || CueLink::isLinkUID(*uid))
            continue;
        const auto name = hardware.stringProperty(id, AudioHardware::StringProperty::name);
        if (!name || name->isNull())
            continue;
        const AudioTransport transport = AudioTransport::fromCoreAudio(hardware.transportType(id).value_or(0));
        devices.push_back({id, *uid, *name, *channels, transport});
    }
    return devices;
}

std::optional<AudioOutputDevice> AudioOutputDevice::withUID(const QString& uid, AudioHardware& hardware) {
    for (AudioOutputDevice& device : all(hardware))
        if (device.uid == uid)
            return std::move(device);
    return std::nullopt;
}

std::optional<std::uint32_t> AudioOutputDevice::defaultOutputID(AudioHardware& hardware) {
    const auto id = hardware.defaultOutputDevice();
    if (!id || *id == 0)
        return std::nullopt;
    return id;
}

int AudioOutputDevice::outputChannelCount(std::uint32_t id, AudioHardware& hardware) {
    return outputChannelSum(hardware, id).value_or(0);
}

std::optional<QString> AudioOutputDevice::stringProperty(std::uint32_t id, AudioHardware::StringProperty selector,
                                                        AudioHardware& hardware) {
    auto text = hardware.stringProperty(id, selector);
    if (!text || text->isNull())
        return std::nullopt;
    return text;
}

std::optional<double> AudioOutputDevice::outputLatency(std::uint32_t id, AudioHardware& hardware) {
    using F = AudioHardware::FrameProperty;
    const auto rate = hardware.nominalSampleRate(id);
    // NaN fails the comparison as well.
    if (!rate || !(*rate >= 8000))
        return std::nullopt;
    double frames = double(hardware.frameProperty(id, F::latency).value_or(0)) +
                    double(hardware.frameProperty(id, F::safetyOffset).value_or(0)) +
                    double(hardware.frameProperty(id, F::bufferFrameSize).value_or(0));
    const auto streams = hardware.outputStreamLatencies(id);
    if (streams && !streams->empty())
        frames += double(streams->front());
    return frames / *rate;
}

QString AudioOutputDevice::systemOutputName() {
    return localizedText(QStringLiteral("Systemausgang"));
}

std::size_t qHash(const AudioOutputDevice& device, std::size_t seed) {
    return qHashMulti(seed, device.id, device.uid, device.name, device.channels, device.transport.rawValue());
}

}  // namespace marovelle
