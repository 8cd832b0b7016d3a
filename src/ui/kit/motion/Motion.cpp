#include "ui/kit/motion/Motion.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace marovelle {

Motion::Motion(QObject* parent) : QObject(parent) {}

Motion* Motion::of(QQmlEngine& engine) {
    const int id = qmlTypeId("Marovelle.Kit", 1, 0, "Motion");
    return id < 0 ? nullptr : engine.singletonInstance<Motion*>(id);
}

bool Motion::reducedFor(const QQuickItem* item) {
    QQmlEngine* engine = item ? qmlEngine(item) : nullptr;
    Motion* motion = engine ? of(*engine) : nullptr;
    return motion && motion->reduceMotion();
}

void Motion::setReduceMotion(bool reduce) {
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

}  // namespace marovelle
