#include "ui/kit/motion/MotionCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

namespace {

// Peak overshoot of the back-easing with amount s: 4s³ / (27 (s + 1)²).
double backOvershoot(double s) { return 4 * s * s * s / (27 * (s + 1) * (s + 1)); }

}  // namespace

MotionCurve MotionCurve::makeSpring(double response, double damping) {
    MotionCurve c;
    c.m_kind = Kind::spring;
    c.m_response = response;
    c.m_damping = damping;
    return c;
}

MotionCurve MotionCurve::eased(Kind kind, double seconds) {
    MotionCurve c;
    c.m_kind = kind;
    c.m_response = seconds;
    return c;
}

int MotionCurve::duration() const {
    if (m_kind != Kind::spring)
        return int(std::lround(m_response * 1000));
    const double omega = 2 * std::numbers::pi / m_response;
    // Under-damped: the swing's envelope, e^-ζωt / √(1 − ζ²), falls below 1 %; critically damped
    // and slower: (1 + ωt)e^-ωt does so at ωt ≈ 6.64.
    const double seconds = m_damping < 1
                               ? std::log(100.0 / std::sqrt(1 - m_damping * m_damping)) / (m_damping * omega)
                               : 6.64 * m_damping / omega;
    return int(std::lround(seconds * 1000));
}

int MotionCurve::easingType() const {
    switch (m_kind) {
    case Kind::spring: return QEasingCurve::OutBack;
    case Kind::easeOut: return QEasingCurve::OutCubic;
    case Kind::easeIn: return QEasingCurve::InCubic;
    case Kind::easeInOut: return QEasingCurve::InOutCubic;
    case Kind::linear: break;
    }
    return QEasingCurve::Linear;
}

double MotionCurve::overshootFraction() const {
    if (m_kind != Kind::spring || m_damping >= 1)
        return 0;
    return std::exp(-std::numbers::pi * m_damping / std::sqrt(1 - m_damping * m_damping));
}

double MotionCurve::overshoot() const {
    const double wanted = overshootFraction();
    if (wanted <= 0)
        return 0;
    double low = 0, high = 10;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (backOvershoot(mid) < wanted ? low : high) = mid;
    }
    return (low + high) / 2;
}

double MotionCurve::valueAt(double seconds) const {
    if (seconds <= 0)
        return 0;
    if (m_kind != Kind::spring) {
        if (m_response <= 0)
            return 1;
        return easing().valueForProgress(std::min(seconds / m_response, 1.0));
    }
    const double omega = 2 * std::numbers::pi / m_response;
    const double zeta = m_damping;
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * seconds) *
                       (std::cos(wd * seconds) + zeta * omega / wd * std::sin(wd * seconds));
    }
    if (zeta == 1)
        return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root, r2 = -zeta * omega - root;
    return 1 - (r2 * std::exp(r1 * seconds) - r1 * std::exp(r2 * seconds)) / (r2 - r1);
}

QEasingCurve MotionCurve::easing() const {
    QEasingCurve curve{QEasingCurve::Type(easingType())};
    if (m_kind == Kind::spring)
        curve.setOvershoot(overshoot());
    return curve;
}

}  // namespace marovelle
