#pragma once

#include <QObject>

#include <functional>

namespace marovelle {

class LibraryManager;

// How views below the main window reach the application's long-lived objects without
// observing them. The UI state and the player live above the library, so the application
// hands in providers when it installs them. Main thread only.
//
// The UI state is never looked up as "the last one built": a back-to-back session builds a
// second UI state, and its toasts and filters must not take over the application's own.
class LibraryEnvironment {
public:
    using Provider = std::function<QObject*()>;

    static void setUIStateProvider(Provider provider);
    static void setPlayerProvider(Provider provider);

    // The application's store, UI state and player; null before the application installed them.
    static LibraryManager* libraryManager();
    static QObject* uiState();
    static QObject* player();
};

}  // namespace marovelle
