#pragma once

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <cstddef>
#include <stop_token>
#include <thread>
#include <vector>

namespace marovelle::bench {

// The callback time at quantile `q` of sorted `times` as a share of `period` (both seconds).
inline double periodShare(const std::vector<double>& sorted, double q, double period) {
    if (sorted.empty())
        return 0.0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * double(sorted.size())))] / period;
}

inline int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : int(std::thread::hardware_concurrency());
}

// Every other core streams through a block larger than the shared cache while it runs.
class BusyCores {
public:
    explicit BusyCores(int count) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([](std::stop_token stop) {
                std::vector<double> block(std::size_t(4) << 20);  // 32 MiB
                double x = 1;
                while (!stop.stop_requested()) {
                    for (std::size_t k = 0; k < block.size(); k += 8) {
                        block[k] = block[k] * 0.999 + x;
                        x = x * 1.0000001 + 1e-9;
                    }
                }
                benchmark::DoNotOptimize(block.data());
            });
    }
    int count() const { return int(m_threads.size()); }

private:
    std::vector<std::jthread> m_threads;  // stopped and joined on destruction
};

} // namespace marovelle::bench
