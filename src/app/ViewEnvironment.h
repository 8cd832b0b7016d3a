#pragma once

namespace marovelle {

// The names under which views reach the application's long-lived objects. Reading an object
// through one of them does not make a view follow it.
struct ViewEnvironment {
    static constexpr const char* LibraryManagerKey = "libraryManager";
    static constexpr const char* UIStateKey = "uiState";
    static constexpr const char* PlayerKey = "player";
    static constexpr const char* DJEngineKey = "djEngine";
    static constexpr const char* AppSettingsKey = "appSettings";
    // The PlayingSourceProvider: the source the player plays from, none while it is paused.
    static constexpr const char* PlayingSourceKey = "playingSource";
};

}  // namespace marovelle
