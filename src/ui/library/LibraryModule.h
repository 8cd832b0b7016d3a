#pragma once

class QQmlEngine;

namespace marovelle {

// The library page's QML module "Marovelle.Library", compiled into the program.
struct LibraryModule {
    // Registers its types (once per process) and lets `engine` find its QML files.
    static void prepare(QQmlEngine& engine);
};

}  // namespace marovelle
