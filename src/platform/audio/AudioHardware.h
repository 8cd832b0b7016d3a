#pragma once

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/audio/AudioOutputStream.h"

namespace marovelle {

// The machine's audio outputs as a set of devices with properties, read one at a time.
// Every read can fail (nothing comes back); callers decide what a failure means.
// Device ids are small numbers given out by this layer: a device keeps its id while it
// stays present, and an id is never reused for another device. 0 is never a device.
class AudioHardware {
public:
    enum class StringProperty { uid, name };
    enum class FrameProperty { latency, safetyOffset, bufferFrameSize };
    // What a hardware listener is told about.
    enum class Change { devices, defaultOutput };

    // A device this program joins from two others: the first sub-device is the clock,
    // the second follows it with drift correction; their channels are placed one after another.
    struct LinkDescription {
        QString name;
        QString uid;
        QString clockUID;
        QString followerUID;
    };

    using Listener = std::function<void()>;
    using ListenerToken = std::uint64_t;

    virtual ~AudioHardware() = default;

    virtual std::optional<std::vector<std::uint32_t>> deviceIDs() = 0;
    virtual std::optional<std::uint32_t> defaultOutputDevice() = 0;
    // Channels of each output stream of a device; empty for an input-only device.
    virtual std::optional<std::vector<int>> outputStreamChannels(std::uint32_t device) = 0;
    virtual std::optional<QString> stringProperty(std::uint32_t device, StringProperty property) = 0;
    // Four-character transport code ('usb ', 'bltn', 'hdmi', …); see transportCode().
    virtual std::optional<std::uint32_t> transportType(std::uint32_t device) = 0;
    virtual std::optional<double> nominalSampleRate(std::uint32_t device) = 0;
    virtual std::optional<std::uint32_t> frameProperty(std::uint32_t device, FrameProperty property) = 0;
    // Latency in frames of each output stream.
    virtual std::optional<std::vector<std::uint32_t>> outputStreamLatencies(std::uint32_t device) = 0;
    // Smallest and largest I/O buffer in frames.
    virtual std::optional<std::pair<double, double>> bufferFrameSizeRange(std::uint32_t device) = 0;
    // The size used by streams opened from now on; false when the device refuses it.
    virtual bool setBufferFrameSize(std::uint32_t device, std::uint32_t frames) = 0;

    // Called on the main thread after the device list or the default output changed.
    virtual ListenerToken addListener(Change change, Listener listener) = 0;
    // Called on a utility thread once per dropout (xrun) of a stream playing on the device.
    virtual std::optional<ListenerToken> addOverloadListener(std::uint32_t device, Listener listener) = 0;
    virtual void removeListener(ListenerToken token) = 0;

    // Creates a link device; its id, or nothing when a sub-device is missing.
    virtual std::optional<std::uint32_t> createLinkDevice(const LinkDescription& description) = 0;
    virtual bool destroyLinkDevice(std::uint32_t device) = 0;

    virtual std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> openOutputStream(
        std::uint32_t device, const AudioStreamFormat& format, AudioOutputStream::RenderCallback render) = 0;

    static constexpr std::uint32_t transportCode(const char (&text)[5]) {
        return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
               (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
    }
};

}  // namespace marovelle
