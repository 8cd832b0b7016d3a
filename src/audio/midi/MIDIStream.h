#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/midi/MIDIMessage.h"

namespace marovelle {

// MIDI 1.0 byte-stream parser: running status, real-time bytes anywhere, SysEx and system
// common messages are consumed; only channel messages come out. Its state carries over from
// one packet to the next, so a message split over packets is still assembled.
struct MIDIStream {
    std::uint8_t running = 0;
    std::uint8_t pending = 0;
    int expected = 0;
    std::uint8_t first = 0;
    bool haveFirst = false;
    bool inSysEx = false;

    // Calls `deliver(const MIDIMessage&)` for every completed message, in order. Never allocates.
    // (Not named `emit`: Qt defines that word as nothing, which would drop the calls.)
    template <class Deliver>
    void parse(const std::uint8_t* bytes, std::size_t count, std::uint64_t timestamp, Deliver&& deliver);

    void reset() { *this = MIDIStream(); }
    bool operator==(const MIDIStream&) const = default;

    static int channelDataBytes(std::uint8_t status) { return status >= 0xC0 && status <= 0xDF ? 1 : 2; }
    static int commonDataBytes(std::uint8_t status) {
        switch (status) {
        case 0xF1: case 0xF3: return 1;
        case 0xF2: return 2;
        default: return 0;
        }
    }

private:
    void complete() {
        haveFirst = false;
        pending = running;
        expected = running == 0 ? 0 : channelDataBytes(running);
    }
};

template <class Deliver>
void MIDIStream::parse(const std::uint8_t* bytes, std::size_t count, std::uint64_t timestamp, Deliver&& deliver) {
    if (!bytes)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= 0xF8)
            continue;  // real time: may sit anywhere without disturbing anything
        if (b == 0xF0) {
            running = 0;
            pending = 0;
            haveFirst = false;
            inSysEx = true;
            continue;
        }
        if (b & 0x80) {
            haveFirst = false;
            inSysEx = false;
            if (b == 0xF7) {
                running = 0;
                pending = 0;
            } else if (b >= 0xF1) {
                running = 0;
                pending = b;
                expected = commonDataBytes(b);
            } else {
                running = b;
                pending = b;
                expected = channelDataBytes(b);
            }
            continue;
        }
        if (inSysEx)
            continue;
        if (pending == 0) {
            if (running == 0)
                continue;  // data without status
            pending = running;
            haveFirst = false;
            expected = channelDataBytes(running);
            if (expected == 2) {
                first = b;
                haveFirst = true;
            } else {
                deliver(MIDIMessage{running, b, 0, timestamp});
                complete();
            }
            continue;
        }
        if (expected != 1) {
            if (!haveFirst) {
                first = b;
                haveFirst = true;
                continue;
            }
            if (pending < 0xF0)
                deliver(MIDIMessage{pending, first, b, timestamp});
            complete();
            continue;
        }
        if (pending < 0xF0)
            deliver(MIDIMessage{pending, b, 0, timestamp});
        complete();
    }
}

}  // namespace marovelle
