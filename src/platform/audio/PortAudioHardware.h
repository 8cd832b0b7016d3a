#pragma once

#include "platform/audio/AudioHardware.h"

#include <memory>

namespace marovelle {

// The machine's outputs through PortAudio: ALSA devices and, while a JACK server runs
// (the one JACK_DEFAULT_SERVER names, else the default one), JACK's ports.
// PortAudio sees new hardware only when it starts afresh, so the list is read again when
// the hardware changes and no stream is open; a change while a stream plays is noticed
// after the streams have closed. The application owns the one instance; PortAudio itself
// is one library per process, so two instances used at once would disturb each other.
class PortAudioHardware final : public AudioHardware {
public:
    PortAudioHardware();
    ~PortAudioHardware() override;
    PortAudioHardware(const PortAudioHardware&) = delete;
    PortAudioHardware& operator=(const PortAudioHardware&) = delete;

    // Reads the device list again now (when no stream is open). True when it was read.
    bool rescan();

    std::optional<std::vector<std::uint32_t>> deviceIDs() override;
    std::optional<std::uint32_t> defaultOutputDevice() override;
    std::optional<std::vector<int>> outputStreamChannels(std::uint32_t device) override;
    std::optional<QString> stringProperty(std::uint32_t device, StringProperty property) override;
    std::optional<std::uint32_t> transportType(std::uint32_t device) override;
    std::optional<double> nominalSampleRate(std::uint32_t device) override;
    std::optional<std::uint32_t> frameProperty(std::uint32_t device, FrameProperty property) override;
    std::optional<std::vector<std::uint32_t>> outputStreamLatencies(std::uint32_t device) override;
    std::optional<std::pair<double, double>> bufferFrameSizeRange(std::uint32_t device) override;
    bool setBufferFrameSize(std::uint32_t device, std::uint32_t frames) override;

    ListenerToken addListener(Change change, Listener listener) override;
    std::optional<ListenerToken> addOverloadListener(std::uint32_t device, Listener listener) override;
    void removeListener(ListenerToken token) override;

    std::optional<std::uint32_t> createLinkDevice(const LinkDescription& description) override;
    bool destroyLinkDevice(std::uint32_t device) override;

    std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> openOutputStream(
        std::uint32_t device, const AudioStreamFormat& format, AudioOutputStream::RenderCallback render) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace marovelle
