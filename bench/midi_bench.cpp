// The MIDI receive path under a jog-wheel storm with 14-bit faders mixed in: 10,000 messages,
// one per MIDI-thread callback, parsed into the hand-over ring, then drained on the main side,
// routed through a profile (with soft takeover asking for software values) and thinned for
// delivery. Reports the time per message and the allocations per message over the whole path
// (goal: under 2 µs and no allocation).
#include "audio/midi/MIDIEventDelivery.h"
#include "audio/midi/MIDIInputBuffer.h"
#include "audio/midi/MIDIRouter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace marovelle;
using enum DJControl;

constexpr int kMessages = 10'000;

ProfileControl control(std::uint8_t kind, std::uint8_t number, MIDIEncoding encoding, DJControl target) {
    ProfileControl c;
    c.label = QStringLiteral("c");
    c.kind = kind;
    c.number = number;
    c.encoding = encoding;
    c.controls = {target};
    return c;
}

ControllerProfile profile() {
    ControllerProfile p;
    p.id = QStringLiteral("bench");
    p.name = QStringLiteral("Bench");
    p.controls = {control(0xB0, 0x21, MIDIEncoding::relativeTwos, jogA), control(0xB0, 0x22, MIDIEncoding::relativeAuto, jogB),
                  control(0xB0, 0x13, MIDIEncoding::absolute14, volumeA), control(0xB0, 0x14, MIDIEncoding::absolute14, volumeB),
                  control(0xB0, 0x00, MIDIEncoding::absolute14, pitchA), control(0x90, 0x0B, MIDIEncoding::button, playA),
                  control(0x90, 0x36, MIDIEncoding::button, jogTouchA)};
    return p;
}

// Three bytes per message, as the MIDI system hands them over one by one.
std::vector<std::array<std::uint8_t, 3>> storm() {
    std::vector<std::array<std::uint8_t, 3>> out;
    for (int i = 0; out.size() < kMessages; ++i) {
        out.push_back({0xB0, 0x21, std::uint8_t(i % 7 == 0 ? 127 : 1)});
        out.push_back({0xB0, 0x22, std::uint8_t(i % 5 == 0 ? 63 : 65)});
        if (i % 4 == 0) {
            const int position = (i * 37) % 16384;
            out.push_back({0xB0, 0x13, std::uint8_t(position >> 7)});
            out.push_back({0xB0, 0x33, std::uint8_t(position & 0x7F)});
        }
        if (i % 50 == 0)
            out.push_back({0x90, 0x36, std::uint8_t(i % 100 == 0 ? 127 : 0)});
    }
    out.resize(kMessages);
    return out;
}

void receivePath(benchmark::State& state) {
    const auto messages = storm();
    MIDIInputBuffer buffer(nullptr, 16384);
    buffer.restart(1);
    MIDIRouter router(profile());
    MIDIEventDelivery delivery;
    const MIDIRouter::SoftwareValue software = [](DJControl c) -> std::optional<double> {
        return c == volumeA ? std::optional(0.5) : std::nullopt;
    };
    std::vector<ControlEvent> events;
    events.reserve(2 * kMessages);
    std::size_t delivered = 0;
    const auto pass = [&] {
        for (const auto& m : messages)
            buffer.received(m.data(), m.size(), 0, 1);
        buffer.drain([&](const std::vector<MIDIMessage>& batch, std::int64_t) {
            events.clear();
            for (const MIDIMessage& m : batch)
                router.handle(m, events, &software);
            delivery.process(events);
            delivered += events.size();
        });
    };
    pass();  // warm: the router's tables and the delivery's memory are in place
    long allocated = 0;
    for (auto _ : state) {
        const long before = allocations.load(std::memory_order_relaxed);
        pass();
        allocated += allocations.load(std::memory_order_relaxed) - before;
    }
    const double total = double(state.iterations()) * kMessages;
    // Seconds per message (the report prints it with its unit).
    state.counters["per_message"] =
        benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_message"] = double(allocated) / total;
    state.counters["events"] = double(delivered);
    state.SetItemsProcessed(std::int64_t(total));
}
BENCHMARK(receivePath)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
