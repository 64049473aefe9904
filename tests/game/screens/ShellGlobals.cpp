// The few process-wide values of the shell and the play frame that the
// screens use, defined here so that the screens can be tested without the
// rest of the game.
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/shell/ShellState.h"

PrimitiveDrawer* GameDrawer = nullptr;
FontSet* GameFontSet = nullptr;
InputDevice* GameInput = nullptr;
int32_t CurrentLevel = 0;
uint8_t LevelCompleted[4] = {0, 0, 0, 0};
FMOD::Channel* MenuSoundChannel = nullptr;
