#pragma once

#include <array>

namespace marovelle {

// Splits a mono signal at 250 Hz and 2500 Hz into low, mid and high bands with
// fourth-order Linkwitz–Riley branches (two identical Butterworth biquads each).
// Everything runs in 32-bit floats so that every waveform producer gets the same values.
class ThreeBandCrossover {
public:
    // Transposed direct form II; coefficients already divided by a0.
    struct Section {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float z1 = 0, z2 = 0;

        float process(float x) {
            const float y = b0 * x + z1;
            z1 = z2 + (b1 * x - a1 * y);
            z2 = b2 * x - a2 * y;
            return y;
        }
    };

    struct Bands {
        float low = 0, mid = 0, high = 0;
    };

    // Rates below 8000 Hz are designed as 8000 Hz.
    explicit ThreeBandCrossover(double sampleRate);

    Bands split(float x) {
        const Bands upper = splitUpper(x);
        return {splitLow(x), upper.mid, upper.high};
    }
    // The two halves of `split`, each with filters of its own: one crossover may run only the
    // low branch and another only the mid and high ones, and together they give `split`.
    float splitLow(float x) { return sections_[1].process(sections_[0].process(x)); }
    Bands splitUpper(float x) {
        const float rest = sections_[3].process(sections_[2].process(x));
        const float mid = sections_[5].process(sections_[4].process(rest));
        const float high = sections_[7].process(sections_[6].process(rest));
        return {0, mid, high};
    }

    // Low-pass, low-pass, high-pass, high-pass at 250 Hz, then the same four at 2500 Hz.
    const std::array<Section, 8>& sections() const { return sections_; }

private:
    std::array<Section, 8> sections_;
};

}  // namespace marovelle
