#include "ui/settings/SettingsModule.h"

#include <QQmlEngine>

#include <mutex>

#include "ui/kit/KitModule.h"

extern void qml_register_types_Marovelle_Settings();

namespace marovelle {

void SettingsModule::prepare(QQmlEngine& engine) {
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Marovelle_Settings(); });
    KitModule::prepare(engine);
}

}  // namespace marovelle
