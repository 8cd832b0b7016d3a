// Feeds arbitrary bytes to the MIDI byte parser, whole and split into two packets at a place the
// input chooses: both give the same messages, every message is a channel message with 7-bit
// data, and writing the messages out again and parsing them gives them back.
#include "FuzzSupport.h"

#include <vector>

#include "audio/midi/MIDIStream.h"

using namespace marovelle;
using fuzz::check;

namespace {

fuzz::Seeds seeds() {
    const std::vector<std::vector<unsigned char>> streams = {
        {0xB0, 0x13, 0x7F, 0x14, 0x00},                    // running status
        {0x90, 0x3C, 0xF8, 0x7F, 0x80, 0x3C, 0x00},        // clock inside a message
        {0xF0, 0x00, 0x20, 0x7F, 0xF7, 0xB1, 0x01, 0x02},  // SysEx, then a control
        {0xF2, 0x10, 0x20, 0xC5, 0x07, 0x08, 0xE0, 0x00, 0x40},
    };
    fuzz::Seeds out;
    int i = 0;
    for (const auto& s : streams)
        out.emplace_back(QStringLiteral("midi-%1").arg(i++), QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size())));
    return out;
}

std::vector<MIDIMessage> parse(const std::uint8_t* data, size_t size, size_t split) {
    std::vector<MIDIMessage> out;
    MIDIStream stream;
    const auto collect = [&](const MIDIMessage& m) { out.push_back(m); };
    stream.parse(data, split, 1, collect);
    stream.parse(data + split, size - split, 1, collect);
    return out;
}

}  // namespace

MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<MIDIMessage> whole = parse(data, size, 0);
    const size_t split = size == 0 ? 0 : data[0] % (size + 1);
    check(parse(data, size, split) == whole);

    std::vector<std::uint8_t> written;
    for (const MIDIMessage& m : whole) {
        check(m.status >= 0x80 && m.status <= 0xEF);
        check(m.data1 < 0x80 && m.data2 < 0x80);
        written.push_back(m.status);
        written.push_back(m.data1);
        if (MIDIStream::channelDataBytes(m.status) == 2)
            written.push_back(m.data2);
        else
            check(m.data2 == 0);
    }
    check(parse(written.data(), written.size(), 0) == whole);
    return 0;
}
