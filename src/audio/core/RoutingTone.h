#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace marovelle {

// Three short sine bursts that tell the master and headphone outputs apart while the routing is
// set up. Started on the main thread; rendered by a node the engine builds at each graph rebuild.
class RoutingTone {
public:
    enum class Target : int { master = 1, phones = 2 };
    static std::optional<Target> targetFromRaw(int raw) {
        if (raw == 1 || raw == 2)
            return static_cast<Target>(raw);
        return std::nullopt;
    }
    static double frequency(Target target) { return target == Target::master ? 523.25 : 880.0; }
    // Frames of a whole tone at `rate`.
    static std::int64_t totalFrames(double rate) { return static_cast<std::int64_t>(rate * 0.54); }

    // Fixed for one node.
    struct Parameters {
        std::int64_t total = 0;
        bool split = false;
        int masterChannel = 0;
        int phonesChannel = 0;
        bool phonesUnavailable = false;
        double rate = 0;
        std::int64_t period = 0;
        std::int64_t burst = 0;

        // What the engine gives for a node at `rate` and the current routing.
        static Parameters forRouting(double rate, bool split, bool off, int phonesFirstChannel);
    };

    RoutingTone() = default;
    RoutingTone(const RoutingTone&) = delete;
    RoutingTone& operator=(const RoutingTone&) = delete;

    // Main thread. A start while a tone runs begins it again from its first burst.
    void start(Target target, double outputRate);

    // Render thread. One buffer per channel; sets `silent` when nothing sounds. Always status 0.
    int render(const Parameters& parameters, int frames, float* const* buffers, int bufferCount, bool& silent);

    std::int64_t remaining() const { return remaining_.load(std::memory_order_acquire); }

private:
    std::atomic<int> target_{0};
    std::atomic<std::int64_t> remaining_{0};
    // Render thread.
    double phase_ = 0;
    std::int64_t cursor_ = 0;
};

} // namespace marovelle
