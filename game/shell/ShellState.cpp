/*
 * Defines the storage behind the shell's extern variables, with the values they hold before
 * WinMain runs: the title state, no level chosen, no level completed, and null for each handle,
 * screen and renderer pointer.
 */
#include "game/shell/ShellState.h"

int32_t AppState = StateTitle;
bool QuitRequested = false;
bool WindowActive = false;
uint32_t WindowMouseX = 0;
uint32_t WindowMouseY = 0;
int32_t CurrentLevel = 0;
int32_t LevelCode = 0;
int32_t LoadStep = 0;
uint8_t LevelCompleted[4] = {0, 0, 0, 0};
HWND GameWindow = nullptr;
HINSTANCE GameInstance = nullptr;

TitleScreen* CurrentTitleScreen = nullptr;
LevelSelectScreen* CurrentLevelSelectScreen = nullptr;
ResultsScreen* CurrentResultsScreen = nullptr;
CreditsScreen* CurrentCreditsScreen = nullptr;

RendererHolder* GameHolder = nullptr;
Renderer* GameRenderer = nullptr;
PrimitiveDrawer* GameDrawer = nullptr;
Scene* GameScene = nullptr;
FontSet* GameFontSet = nullptr;
InputDevice* GameInput = nullptr;
