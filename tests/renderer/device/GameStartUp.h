#pragma once
// The game's own start-up on the built back end, for the tests that run it:
// its calls into the rest of the game do nothing (the level objects are
// handed to the caller's function), the settings and the camera are the
// defaults, and the game's window class is registered once.
#include <windows.h>

#include "QuorvelRenderer.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/shell/GameLoop.h"
#include "game/shell/WindowProc.h"

namespace devtest {

// The game's window for StartGraphics; null when it cannot be made.
inline HWND OpenGameWindowForStartUp(void (*makeLevelObjects)(Renderer*)) {
    GameHooks.MakeLevelObjects = makeLevelObjects;
    GameHooks.ReleaseSounds = [] {};
    GameHooks.DeleteScreensForShutDown = [] {};
    UserSettings = UserSettingsRecord{};
    LevelParams.Camera.FOV = 0.8f;
    LevelParams.Camera.Near = 1.0f;
    LevelParams.Camera.Far = 1000.0f;
    static const bool registered = RegisterGameWindowClass(GameWindowClass(nullptr)) != 0;
    if (!registered) return nullptr;
    return CreateGameWindow(nullptr, UserSettings.Width, UserSettings.Height);
}

}  // namespace devtest
