#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "ui/kit/motion/MotionCurve.h"

class QQmlEngine;
class QQuickItem;

namespace marovelle {

// The shared animations of every screen, and whether the user asked for reduced motion.
class Motion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(marovelle::MotionCurve standard READ standard CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve snappy READ snappy CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve hover READ hover CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve settle READ settle CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve gentle READ gentle CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve smooth READ smooth CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve bouncy READ bouncy CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve slow READ slow CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve quick READ quick CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve fade READ fade CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve exit READ exit CONSTANT)
    Q_PROPERTY(marovelle::MotionCurve reveal READ reveal CONSTANT)
    // Travel, scale, sheen and looping motion stop or become plain changes while set.
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    explicit Motion(QObject* parent = nullptr);

    static MotionCurve standard() { return MotionCurve::makeSpring(0.5, 0.8); }
    static MotionCurve snappy() { return MotionCurve::makeSpring(0.32, 0.81); }
    static MotionCurve hover() { return MotionCurve::eased(MotionCurve::Kind::easeOut, 0.18); }
    static MotionCurve settle() { return MotionCurve::makeSpring(0.4, 1.0); }
    static MotionCurve gentle() { return MotionCurve::makeSpring(0.65, 0.78); }
    static MotionCurve smooth() { return MotionCurve::makeSpring(0.6, 0.86); }
    static MotionCurve bouncy() { return MotionCurve::makeSpring(0.45, 0.62); }
    static MotionCurve slow() { return MotionCurve::makeSpring(0.9, 0.9); }
    static MotionCurve quick() { return MotionCurve::eased(MotionCurve::Kind::easeOut, 0.16); }
    static MotionCurve fade() { return MotionCurve::eased(MotionCurve::Kind::easeOut, 0.2); }
    static MotionCurve exit() { return MotionCurve::eased(MotionCurve::Kind::easeIn, 0.14); }
    static MotionCurve reveal() { return MotionCurve::eased(MotionCurve::Kind::easeOut, 0.22); }

    // The engine's singleton, for the application and tests to set reduced motion on.
    static Motion* of(QQmlEngine& engine);
    // Whether the engine `item` lives in asks for reduced motion (no engine: no).
    static bool reducedFor(const QQuickItem* item);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);

signals:
    void reduceMotionChanged();

private:
    bool m_reduceMotion = false;
};

}  // namespace marovelle
