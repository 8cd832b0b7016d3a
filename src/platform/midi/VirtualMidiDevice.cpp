#include "platform/midi/VirtualMidiDevice.h"

#include <rtmidi/RtMidi.h>

#include <unistd.h>

namespace marovelle {

struct VirtualMidiDevice::Ports {
    std::unique_ptr<RtMidiOut> out;
    std::unique_ptr<RtMidiIn> in;
};

namespace {
// Any complaint (a JACK server that is not there warns only) means the device is not there.
void complaint(RtMidiError::Type, const std::string&, void* failed) { *static_cast<bool*>(failed) = true; }
}  // namespace

std::unique_ptr<VirtualMidiDevice> VirtualMidiDevice::open(const QString& name) {
    const QByteArray chosen = qgetenv("MAROVELLE_MIDI_API");
    const bool alsa = chosen == "alsa" || (chosen != "jack" && ::access("/dev/snd/seq", R_OK | W_OK) == 0);
    const RtMidi::Api api = alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
    try {
        auto ports = std::make_unique<Ports>();
        bool failed = false;
        ports->out = std::make_unique<RtMidiOut>(api, name.toStdString());
        ports->out->setErrorCallback(&complaint, &failed);
        ports->out->getPortCount();  // JACK connects here, or complains
        if (failed)
            return nullptr;
        ports->in = std::make_unique<RtMidiIn>(api, name.toStdString());
        ports->in->setErrorCallback(&complaint, &failed);
        ports->out->openVirtualPort(name.toStdString());
        ports->in->openVirtualPort(name.toStdString());
        if (failed)
            return nullptr;
        ports->out->setErrorCallback(nullptr, nullptr);
        ports->in->setErrorCallback(nullptr, nullptr);
        return std::unique_ptr<VirtualMidiDevice>(new VirtualMidiDevice(std::move(ports)));
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

VirtualMidiDevice::VirtualMidiDevice(std::unique_ptr<Ports> ports) : m_ports(std::move(ports)) {}

VirtualMidiDevice::~VirtualMidiDevice() = default;

bool VirtualMidiDevice::send(std::span<const std::uint8_t> bytes) {
    try {
        m_ports->out->sendMessage(bytes.data(), bytes.size());
        return true;
    } catch (const RtMidiError&) {
        return false;
    }
}

std::vector<std::vector<std::uint8_t>> VirtualMidiDevice::received() {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<unsigned char> message;
    while (true) {
        m_ports->in->getMessage(&message);
        if (message.empty())
            break;
        out.emplace_back(message.begin(), message.end());
    }
    return out;
}

}  // namespace marovelle
