#include "library/store/LibraryEnvironment.h"

#include "library/store/LibraryManager.h"

namespace marovelle {

namespace {

LibraryEnvironment::Provider& uiStateProvider() {
    static LibraryEnvironment::Provider provider;
    return provider;
}

LibraryEnvironment::Provider& playerProvider() {
    static LibraryEnvironment::Provider provider;
    return provider;
}

}  // namespace

void LibraryEnvironment::setUIStateProvider(Provider provider) {
    uiStateProvider() = std::move(provider);
}

void LibraryEnvironment::setPlayerProvider(Provider provider) {
    playerProvider() = std::move(provider);
}

LibraryManager* LibraryEnvironment::libraryManager() {
    return LibraryManager::current();
}

QObject* LibraryEnvironment::uiState() {
    return uiStateProvider() ? uiStateProvider()() : nullptr;
}

QObject* LibraryEnvironment::player() {
    return playerProvider() ? playerProvider()() : nullptr;
}

}  // namespace marovelle
