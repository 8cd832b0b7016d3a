#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// One shared animation: a spring (response in seconds, damping fraction, no blend) or an
// eased ramp. QML animations take `duration`, `easingType` and `overshoot`, which follow the
// spring's settling time and overshoot; C++ reads the exact curve from `valueAt`.
class MotionCurve {
    Q_GADGET
    QML_VALUE_TYPE(motionCurve)
    Q_PROPERTY(bool spring READ isSpring CONSTANT)
    Q_PROPERTY(double response READ response CONSTANT)
    Q_PROPERTY(double damping READ damping CONSTANT)
    Q_PROPERTY(int duration READ duration CONSTANT)
    Q_PROPERTY(int easingType READ easingType CONSTANT)
    Q_PROPERTY(double overshoot READ overshoot CONSTANT)

public:
    enum class Kind { spring, easeOut, easeIn, easeInOut, linear };

    MotionCurve() = default;
    static MotionCurve makeSpring(double response, double damping);
    static MotionCurve eased(Kind kind, double seconds);

    Kind kind() const { return m_kind; }
    bool isSpring() const { return m_kind == Kind::spring; }
    double response() const { return m_response; }
    double damping() const { return m_damping; }
    // Milliseconds: a ramp's length, or the time a spring takes to come within 1 % of its
    // target for good.
    int duration() const;
    int easingType() const;
    // Back-easing amount that gives a spring's first overshoot; 0 without one.
    double overshoot() const;
    // The spring's first overshoot as a fraction of the travel.
    double overshootFraction() const;

    // Progress 0…1 at `seconds` after the start (a spring may pass 1).
    double valueAt(double seconds) const;
    QEasingCurve easing() const;

    bool operator==(const MotionCurve&) const = default;

private:
    Kind m_kind = Kind::linear;
    double m_response = 0;  // spring: response; ramp: length in seconds
    double m_damping = 1;
};

}  // namespace marovelle
