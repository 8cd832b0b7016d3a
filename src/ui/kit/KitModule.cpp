#include "ui/kit/KitModule.h"

#include <QQmlEngine>

#include <mutex>

extern void qml_register_types_Marovelle_Kit();

namespace marovelle {

void KitModule::prepare(QQmlEngine& engine) {
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Marovelle_Kit(); });
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

}  // namespace marovelle
