#include "app/InterfaceEvents.h"

#include <QQmlEngine>

namespace marovelle {

InterfaceEvents& InterfaceEvents::shared() {
    static InterfaceEvents* instance = new InterfaceEvents;  // lives as long as the process
    return *instance;
}

InterfaceEvents* InterfaceEvents::create(QQmlEngine*, QJSEngine*) {
    InterfaceEvents* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

}  // namespace marovelle
