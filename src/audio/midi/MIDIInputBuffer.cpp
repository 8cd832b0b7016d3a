#include "audio/midi/MIDIInputBuffer.h"

#include "platform/midi/RealtimeWake.h"

namespace marovelle {

MIDIInputBuffer::MIDIInputBuffer(RealtimeWake* wake, std::int64_t capacity) : m_wake(wake), m_queue(capacity) {
    m_batch.reserve(std::size_t(capacity));
}

void MIDIInputBuffer::restart(std::int64_t generation) { m_generation.store(generation, std::memory_order_release); }

void MIDIInputBuffer::received(const std::uint8_t* bytes, std::size_t count, std::uint64_t hostTime,
                               std::int64_t reference) noexcept {
    if (reference == 0)
        return;
    const std::int64_t generation = m_generation.load(std::memory_order_acquire);
    if (reference != generation)
        return;
    if (m_streamGeneration != generation) {
        m_stream.reset();
        m_streamGeneration = generation;
    }
    bool any = false;
    m_stream.parse(bytes, count, hostTime, [&](const MIDIMessage& m) {
        if (m_queue.push(Item{m, generation}))
            any = true;
        else
            m_dropped.fetch_add(1, std::memory_order_relaxed);
    });
    if (any && m_wake)
        m_wake->signal();
}

}  // namespace marovelle
