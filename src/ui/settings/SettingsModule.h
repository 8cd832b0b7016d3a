#pragma once

class QQmlEngine;

namespace marovelle {

// The settings views' QML module "Marovelle.Settings", compiled into the program.
struct SettingsModule {
    // Registers its types (once per process) and lets `engine` find its QML files.
    static void prepare(QQmlEngine& engine);
};

}  // namespace marovelle
