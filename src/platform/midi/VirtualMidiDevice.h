#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace marovelle {

// A MIDI device made in software that other programs see as a source and a destination of
// its name, on the same system MidiClient::system picks; for checking the program against
// something that behaves like a controller.
class VirtualMidiDevice {
public:
    // Nothing when the system cannot be reached.
    static std::unique_ptr<VirtualMidiDevice> open(const QString& name);
    ~VirtualMidiDevice();

    bool send(std::span<const std::uint8_t> bytes);
    // What arrived at its destination since the last call, one message each.
    std::vector<std::vector<std::uint8_t>> received();

    struct Ports;

private:
    explicit VirtualMidiDevice(std::unique_ptr<Ports> ports);
    std::unique_ptr<Ports> m_ports;
};

}  // namespace marovelle
