#pragma once

class QQmlEngine;

namespace marovelle {

// The kit's QML module "Marovelle.Kit", compiled into the program.
struct KitModule {
    // Registers the kit's types (once per process) and lets `engine` find its QML files.
    static void prepare(QQmlEngine& engine);
};

}  // namespace marovelle
