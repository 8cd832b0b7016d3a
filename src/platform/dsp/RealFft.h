#pragma once

#include <complex>
#include <memory>
#include <span>

namespace marovelle {

// Forward real-to-complex FFT of one fixed size (single precision, unnormalised: a constant
// signal of value 1 gives size at bin 0). Plans are made once per size and shared; make them
// off the audio thread. forward() allocates nothing and may run on several threads at once.
class RealFft {
public:
    // The shared transform for `size` points; size must be even and at least 2 (nullptr otherwise,
    // or when the planner fails).
    static std::shared_ptr<const RealFft> forSize(int size);

    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const { return size_; }
    // Number of complex output bins: size / 2 + 1 (DC up to Nyquist).
    int binCount() const { return size_ / 2 + 1; }

    // input.size() must be size(), output.size() binCount(); returns false (output untouched)
    // when they are not. Input and output may have any alignment.
    bool forward(std::span<const float> input, std::span<std::complex<float>> output) const;

    // |X[k]| and |X[k]|² of each bin; out must be as long as bins.
    static void magnitudes(std::span<const std::complex<float>> bins, std::span<float> out);
    static void squaredMagnitudes(std::span<const std::complex<float>> bins, std::span<float> out);

    // Periodic Hann window of `out.size()` points (0 at the first point, 1 in the middle).
    static void hannWindow(std::span<float> out);

private:
    struct Plan;
    RealFft(int size, std::unique_ptr<Plan> plan);

    int size_;
    std::unique_ptr<Plan> plan_;
};

}  // namespace marovelle
