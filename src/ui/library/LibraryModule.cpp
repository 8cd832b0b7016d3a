#include "ui/library/LibraryModule.h"

#include <QQmlEngine>

#include <mutex>

#include "ui/kit/KitModule.h"

extern void qml_register_types_Marovelle_Library();

namespace marovelle {

void LibraryModule::prepare(QQmlEngine& engine) {
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Marovelle_Library(); });
    KitModule::prepare(engine);
}

}  // namespace marovelle
