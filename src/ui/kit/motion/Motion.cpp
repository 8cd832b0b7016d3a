#include "ui/kit/motion/Motion.h"

#include <QQmlEngine>

namespace marovelle {

Motion::Motion(QObject* parent) : QObject(parent) {}

Motion* Motion::of(QQmlEngine& engine) {
    const int id = qmlTypeId("Marovelle.Kit", 1, 0, "Motion");
    return id < 0 ? nullptr : engine.singletonInstance<Motion*>(id);
}

void Motion::setReduceMotion(bool reduce) {
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

}  // namespace marovelle
