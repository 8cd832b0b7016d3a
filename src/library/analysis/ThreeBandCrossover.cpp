#include "library/analysis/ThreeBandCrossover.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

// Audio EQ Cookbook biquads with Q = 1/√2, designed in doubles, run in floats.
ThreeBandCrossover::Section design(double corner, double fs, bool highPass) {
    const double w0 = corner * 2 * std::numbers::pi / fs;
    const double s = std::sin(w0), c = std::cos(w0);
    const double alpha = s / 1.414213562373095;
    const double a0 = 1 + alpha;
    ThreeBandCrossover::Section section;
    if (highPass) {
        section.b0 = float((1 + c) * 0.5 / a0);
        section.b1 = float(-(1 + c) / a0);
    } else {
        section.b0 = float((1 - c) * 0.5 / a0);
        section.b1 = float((1 - c) / a0);
    }
    section.b2 = section.b0;
    section.a1 = float(-2 * c / a0);
    section.a2 = float((1 - alpha) / a0);
    return section;
}

}  // namespace

ThreeBandCrossover::ThreeBandCrossover(double sampleRate) {
    // Below 8000 Hz (or without a usable rate) the corners would come too close to Nyquist.
    const double fs = sampleRate > 8000.0 ? sampleRate : 8000.0;
    const double lowCorner = std::min(0.45 * fs, 250.0);
    const double highCorner = std::min(0.45 * fs, 2500.0);
    const Section lowLow = design(lowCorner, fs, false), lowHigh = design(lowCorner, fs, true);
    const Section highLow = design(highCorner, fs, false), highHigh = design(highCorner, fs, true);
    sections_ = {lowLow, lowLow, lowHigh, lowHigh, highLow, highLow, highHigh, highHigh};
}

}  // namespace marovelle
