#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "audio/core/RealtimeQueue.h"
#include "audio/midi/MIDIMessage.h"
#include "audio/midi/MIDIStream.h"
#include "platform/midi/MidiReceiver.h"

namespace marovelle {

class RealtimeWake;

// The hand-over between the MIDI thread and the main thread for one input connection. The
// MIDI thread parses the bytes of the connection it was told to accept into a lock-free ring
// and wakes the main thread; the main thread drains the ring batch by batch. Bytes of an
// earlier connection are dropped, on either side. The MIDI side never locks or allocates.
class MIDIInputBuffer final : public MidiReceiver {
public:
    // `wake` may be none (the owner then drains when it likes).
    explicit MIDIInputBuffer(RealtimeWake* wake = nullptr, std::int64_t capacity = 4096);

    // Main thread: from now on only bytes sent with `generation` count, parsed from a fresh start.
    void restart(std::int64_t generation);
    std::int64_t generation() const { return m_generation.load(std::memory_order_acquire); }

    // MIDI thread.
    void received(const std::uint8_t* bytes, std::size_t count, std::uint64_t hostTime, std::int64_t reference) noexcept override;

    // Main thread: every waiting message, handed over in runs of one generation each.
    template <class Batch>
    void drain(Batch&& batch);
    // Messages lost because the main thread fell behind by a whole ring.
    std::int64_t dropped() const { return m_dropped.load(std::memory_order_relaxed); }

private:
    struct Item {
        MIDIMessage message;
        std::int64_t generation;
    };
    RealtimeWake* m_wake;
    RealtimeQueue<Item> m_queue;
    std::atomic<std::int64_t> m_generation{0};
    std::atomic<std::int64_t> m_dropped{0};
    // The MIDI thread's own: the parser and the generation it was last reset for.
    MIDIStream m_stream;
    std::int64_t m_streamGeneration = 0;
    std::vector<MIDIMessage> m_batch;
};

template <class Batch>
void MIDIInputBuffer::drain(Batch&& batch) {
    std::int64_t generation = 0;
    m_batch.clear();
    while (const auto item = m_queue.pop()) {
        if (!m_batch.empty() && item->generation != generation) {
            batch(m_batch, generation);
            m_batch.clear();
        }
        generation = item->generation;
        m_batch.push_back(item->message);
    }
    if (!m_batch.empty())
        batch(m_batch, generation);
}

}  // namespace marovelle
