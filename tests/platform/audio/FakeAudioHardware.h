#pragma once

#include <map>
#include <mutex>

#include "platform/audio/AudioHardware.h"

namespace marovelle::test {

// A stream that plays nothing by itself: the test pulls its render callback by hand.
class PulledStream : public AudioOutputStream {
public:
    explicit PulledStream(RenderCallback render) : render(std::move(render)) {}
    bool start() override { return running = true; }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    double sampleRate() const override { return 48000; }
    int channels() const override { return 2; }
    std::uint32_t framesPerBuffer() const override { return 512; }
    double outputLatency() const override { return 0; }
    std::uint64_t callbackCount() const override { return 0; }
    std::uint64_t xrunCount() const override { return 0; }

    RenderCallback render;
    bool running = false;
};

// Scripted device layer: each property of a device can be made unreadable.
class FakeAudioHardware : public AudioHardware {
public:
    struct Device {
        std::uint32_t id = 0;
        std::optional<std::vector<int>> outputs = std::vector<int>{2};
        std::optional<QString> uid;
        std::optional<QString> name;
        std::optional<std::uint32_t> transport;
        std::optional<double> rate = 48000;
        std::optional<std::uint32_t> latency = 0, safety = 0, buffer = 512;
        std::optional<std::vector<std::uint32_t>> streamLatencies = std::vector<std::uint32_t>{};
        std::optional<std::pair<double, double>> range;
        bool ignoresBufferWrites = false;
    };

    std::vector<Device> devices;
    std::optional<std::vector<std::uint32_t>> idsOverride;  // when set, what deviceIDs() answers
    std::optional<std::uint32_t> defaultDevice;
    int bufferWrites = 0;
    // Link devices: channels reported per read, the last one repeats.
    std::vector<int> linkChannelsPerRead;
    int linkReads = 0;
    std::vector<std::uint32_t> destroyedLinks;
    std::optional<LinkDescription> lastLink;

    struct Entry {
        ListenerToken token;
        std::optional<Change> change;
        std::uint32_t device;
        Listener callback;
    };
    std::vector<Entry> listeners;
    ListenerToken nextToken = 1;

    Device& add(std::uint32_t id, const QString& uid, int channels = 2) {
        Device d;
        d.id = id;
        d.uid = uid;
        d.name = uid + QStringLiteral(" Name");
        d.outputs = std::vector<int>{channels};
        d.transport = transportCode("usb ");
        devices.push_back(d);
        return devices.back();
    }
    Device* find(std::uint32_t id) {
        for (Device& d : devices)
            if (d.id == id)
                return &d;
        return nullptr;
    }
    void fire(Change change) {
        for (const Entry& e : std::vector<Entry>(listeners))
            if (e.change == change)
                e.callback();
    }
    void overload(std::uint32_t device) {
        for (const Entry& e : std::vector<Entry>(listeners))
            if (!e.change && e.device == device)
                e.callback();
    }
    int overloadListeners() const {
        int n = 0;
        for (const Entry& e : listeners)
            n += e.change ? 0 : 1;
        return n;
    }

    std::optional<std::vector<std::uint32_t>> deviceIDs() override {
        if (idsOverride)
            return idsOverride;
        std::vector<std::uint32_t> ids;
        for (const Device& d : devices)
            ids.push_back(d.id);
        return ids;
    }
    std::optional<std::uint32_t> defaultOutputDevice() override { return defaultDevice; }
    std::optional<std::vector<int>> outputStreamChannels(std::uint32_t id) override {
        if (id >= 1000) {
            const int n = linkChannelsPerRead.empty()
                              ? 0
                              : linkChannelsPerRead[std::min<std::size_t>(std::size_t(linkReads),
                                                                          linkChannelsPerRead.size() - 1)];
            ++linkReads;
            return std::vector<int>{n};
        }
        auto* d = find(id);
        return d ? d->outputs : std::nullopt;
    }
    std::optional<QString> stringProperty(std::uint32_t id, StringProperty p) override {
        auto* d = find(id);
        return d ? (p == StringProperty::uid ? d->uid : d->name) : std::nullopt;
    }
    std::optional<std::uint32_t> transportType(std::uint32_t id) override {
        auto* d = find(id);
        return d ? d->transport : std::nullopt;
    }
    std::optional<double> nominalSampleRate(std::uint32_t id) override {
        auto* d = find(id);
        return d ? d->rate : std::nullopt;
    }
    std::optional<std::uint32_t> frameProperty(std::uint32_t id, FrameProperty p) override {
        auto* d = find(id);
        if (!d)
            return std::nullopt;
        switch (p) {
        case FrameProperty::latency:
            return d->latency;
        case FrameProperty::safetyOffset:
            return d->safety;
        case FrameProperty::bufferFrameSize:
            return d->buffer;
        }
        return std::nullopt;
    }
    std::optional<std::vector<std::uint32_t>> outputStreamLatencies(std::uint32_t id) override {
        auto* d = find(id);
        return d ? d->streamLatencies : std::nullopt;
    }
    std::optional<std::pair<double, double>> bufferFrameSizeRange(std::uint32_t id) override {
        auto* d = find(id);
        return d ? d->range : std::nullopt;
    }
    bool setBufferFrameSize(std::uint32_t id, std::uint32_t frames) override {
        ++bufferWrites;
        auto* d = find(id);
        if (!d || d->ignoresBufferWrites)
            return false;
        d->buffer = frames;
        return true;
    }
    ListenerToken addListener(Change change, Listener listener) override {
        listeners.push_back({nextToken, change, 0, std::move(listener)});
        return nextToken++;
    }
    std::optional<ListenerToken> addOverloadListener(std::uint32_t device, Listener listener) override {
        if (!find(device))
            return std::nullopt;
        listeners.push_back({nextToken, std::nullopt, device, std::move(listener)});
        return nextToken++;
    }
    void removeListener(ListenerToken token) override {
        std::erase_if(listeners, [token](const Entry& e) { return e.token == token; });
    }
    std::optional<std::uint32_t> createLinkDevice(const LinkDescription& description) override {
        lastLink = description;
        linkReads = 0;
        return 1000u;
    }
    bool destroyLinkDevice(std::uint32_t device) override {
        destroyedLinks.push_back(device);
        return true;
    }
    std::expected<std::unique_ptr<AudioOutputStream>, AudioStreamError> openOutputStream(
        std::uint32_t, const AudioStreamFormat&, AudioOutputStream::RenderCallback) override {
        return std::unexpected(AudioStreamError::deviceMissing);
    }
};

}  // namespace marovelle::test
