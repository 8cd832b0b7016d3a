#pragma once

namespace marovelle {

// Second-order section, transposed direct form II. The default passes its input unchanged.
struct Biquad {
    float b0 = 1;
    float b1 = 0;
    float b2 = 0;
    float a1 = 0;
    float a2 = 0;
    float z1 = 0;
    float z2 = 0;

    // Cookbook sections; coefficients computed in double.
    static Biquad lowPass(double frequency, double sampleRate, double q);
    static Biquad highPass(double frequency, double sampleRate, double q);
    static Biquad allPass(double frequency, double sampleRate, double q);

    // Sets this section's coefficients and keeps its state.
    void setCoefficients(const Biquad& other) {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    float step(float x) {
        const float y = b0 * x + z1;
        z1 = z2 + b1 * x - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }

    bool operator==(const Biquad&) const = default;
};

} // namespace marovelle
