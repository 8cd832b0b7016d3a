#pragma once

#include <QString>

#include <cstdint>

namespace marovelle {

// How a render thread is scheduled.
enum class RenderPriority {
    unknown,  // no render thread seen yet (or the stream cannot tell)
    host,     // the audio server runs it real-time already (JACK's own thread)
    fifo,     // set to SCHED_FIFO by this program
    rtkit,    // made real-time by rtkit over the system bus
    refused,  // normal scheduling: neither was permitted
};

// Raises render threads of this process to real-time scheduling where the system grants it.
// Main thread (the rtkit call waits on the system bus).
class RealtimePriority {
public:
    static constexpr int kPriority = 20;  // within rtkit's usual ceiling; below JACK's own

    // The kernel id of the calling thread; safe on a render thread (one system call).
    static std::int64_t currentThread();

    // Leaves a thread that already runs real-time alone; else asks for SCHED_FIFO, then rtkit.
    static RenderPriority promote(std::int64_t thread);

    // A German line for the engine status; empty when real-time scheduling is in place.
    static QString problem(RenderPriority priority);
};

}  // namespace marovelle
