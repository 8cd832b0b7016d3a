#include "platform/dsp/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace marovelle {

struct RealFft::Plan {
    fftwf_plan plan = nullptr;
};

namespace {

// FFTW's planner (plan creation and destruction) is not thread-safe; execution of a made plan is.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<int, std::shared_ptr<const RealFft>>& planCache() {
    static std::map<int, std::shared_ptr<const RealFft>> cache;
    return cache;
}

}  // namespace

RealFft::RealFft(int size, std::unique_ptr<Plan> plan) : size_(size), plan_(std::move(plan)) {}

RealFft::~RealFft() {
    if (plan_ && plan_->plan) {
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(plan_->plan);
    }
}

std::shared_ptr<const RealFft> RealFft::forSize(int size) {
    if (size < 2 || size % 2 != 0)
        return nullptr;
    std::lock_guard lock(plannerMutex());
    auto& cache = planCache();
    if (auto found = cache.find(size); found != cache.end())
        return found->second;

    // Planned on scratch arrays; FFTW_UNALIGNED lets forward() run on the caller's own buffers.
    // FFTW_ESTIMATE keeps planning quick and the results the same from run to run.
    float* in = fftwf_alloc_real(size_t(size));
    fftwf_complex* out = fftwf_alloc_complex(size_t(size / 2 + 1));
    if (!in || !out) {
        fftwf_free(in);
        fftwf_free(out);
        return nullptr;
    }
    auto plan = std::make_unique<Plan>();
    plan->plan = fftwf_plan_dft_r2c_1d(size, in, out, FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_PRESERVE_INPUT);
    fftwf_free(in);
    fftwf_free(out);
    if (!plan->plan)
        return nullptr;
    std::shared_ptr<const RealFft> fft(new RealFft(size, std::move(plan)));
    cache.emplace(size, fft);
    return fft;
}

bool RealFft::forward(std::span<const float> input, std::span<std::complex<float>> output) const {
    if (input.size() != size_t(size_) || output.size() != size_t(binCount()))
        return false;
    // With FFTW_PRESERVE_INPUT the input is only read.
    fftwf_execute_dft_r2c(plan_->plan, const_cast<float*>(input.data()),
                          reinterpret_cast<fftwf_complex*>(output.data()));
    return true;
}

void RealFft::magnitudes(std::span<const std::complex<float>> bins, std::span<float> out) {
    const size_t count = std::min(bins.size(), out.size());
    for (size_t k = 0; k < count; ++k) {
        const float re = bins[k].real(), im = bins[k].imag();
        out[k] = std::sqrt(re * re + im * im);
    }
}

void RealFft::squaredMagnitudes(std::span<const std::complex<float>> bins, std::span<float> out) {
    const size_t count = std::min(bins.size(), out.size());
    for (size_t k = 0; k < count; ++k) {
        const float re = bins[k].real(), im = bins[k].imag();
        out[k] = re * re + im * im;
    }
}

void RealFft::hannWindow(std::span<float> out) {
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i)
        out[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n)));
}

}  // namespace marovelle
