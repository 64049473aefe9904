// The shell's process-wide values: the game state, the window, the chosen
// level, the screen objects that exist, and the renderer with the four
// sub-objects it made. The frame loop, the window procedure and the back-end
// loader set them; the screens, the levels and the play code read them.
#pragma once

#include <cstdint>

#include <windows.h>

#include "QuorvelRenderer.h"

// AppState values.
enum : int32_t {
    StateTitle = 0,
    StateLevelSelect = 1,
    StatePlaying = 2,
    StateFirstLevelCode = 3,  // 3..9: level (value - 2) chosen
    StateLastLevelCode = 9,
    StateQuit = 10,
    StateBackToLevelSelect = 11,
    StateResults = 12,
    StateFailed = 13,
    StateLoading = 77,
    StateCredits = 100,
};

extern int32_t AppState;       // the game state; 0 at start
extern bool QuitRequested;     // set by the window procedure only
extern bool WindowActive;      // window procedure and the inactive wait
extern uint32_t WindowMouseX;  // last mouse position in client coordinates
extern uint32_t WindowMouseY;
extern int32_t CurrentLevel;       // chosen level 1..7; 0 before any
extern int32_t LevelCode;          // the AppState value (3..9) that chose it
extern int32_t LoadStep;           // the next loading step
extern uint8_t LevelCompleted[4];  // levels 1..4
extern HWND GameWindow;            // the game's window
extern HINSTANCE GameInstance;     // the module handle given to WinMain

// The screen objects; at most one exists at a time, null when absent. The
// program's hooks make and delete them.
struct TitleScreen;
struct LevelSelectScreen;
struct ResultsScreen;
struct CreditsScreen;
extern TitleScreen* CurrentTitleScreen;
extern LevelSelectScreen* CurrentLevelSelectScreen;
extern ResultsScreen* CurrentResultsScreen;
extern CreditsScreen* CurrentCreditsScreen;

// The back-end holder (from start-up to the quit path), the renderer and the
// four sub-objects it made (from StartGraphics to ShutDown; null outside).
struct RendererHolder;
extern RendererHolder* GameHolder;
extern Renderer* GameRenderer;
extern PrimitiveDrawer* GameDrawer;
extern Scene* GameScene;
extern FontSet* GameFontSet;
extern InputDevice* GameInput;
