#pragma once

#include <map>
#include <set>
#include <vector>

#include "platform/midi/MidiClient.h"

namespace marovelle::test {

// Sends recorded per destination; destinations in `failing` refuse.
class FakeOutputPort final : public MidiOutputPort {
public:
    bool send(std::uint32_t destination, std::span<const std::uint8_t> bytes) override {
        if (failing.contains(destination))
            return false;
        sent.push_back({destination, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        return true;
    }
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> sent;
    std::set<std::uint32_t> failing;
};

// A MIDI system a test lays out: sources, destinations and the bytes that "arrive".
class FakeMidiClient final : public MidiClient {
public:
    class Input final : public MidiInputPort {
    public:
        explicit Input(FakeMidiClient& client, MidiReceiver& receiver) : client(client), receiver(receiver) {}
        bool connect(std::uint32_t source, std::int64_t reference) override {
            if (client.refuseConnect)
                return false;
            connected[source] = reference;
            return true;
        }
        void disconnect(std::uint32_t source) override { connected.erase(source); }
        FakeMidiClient& client;
        MidiReceiver& receiver;
        std::map<std::uint32_t, std::int64_t> connected;
    };

    std::vector<MidiEndpoint> sources() override { return sourceList; }
    std::vector<MidiEndpoint> destinations() override { return destinationList; }
    std::unique_ptr<MidiInputPort> makeInputPort(const QString&, MidiReceiver& receiver) override {
        auto port = std::make_unique<Input>(*this, receiver);
        input = port.get();
        return port;
    }
    std::unique_ptr<MidiOutputPort> makeOutputPort(const QString&) override {
        auto port = std::make_unique<FakeOutputPort>();
        output = port.get();
        return port;
    }
    void watch(Clock&) override {}

    // Bytes from a source, as the MIDI thread would hand them over.
    void arrive(std::uint32_t source, std::vector<std::uint8_t> bytes) {
        if (!input || !input->connected.contains(source))
            return;
        input->receiver.received(bytes.data(), bytes.size(), 0, input->connected[source]);
    }
    void change() {
        if (changed)
            changed();
    }

    std::vector<MidiEndpoint> sourceList, destinationList;
    Input* input = nullptr;
    FakeOutputPort* output = nullptr;
    bool refuseConnect = false;
};

}  // namespace marovelle::test
