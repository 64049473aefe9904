// What the DirectInput stand-in knows about SDL. Not part of the DirectInput
// interface: only platform code and tests include this.
#pragma once

#include <SDL.h>

#include "dinput.h"

// The DIK_ code of an SDL scancode (the PC set-1 scan code; extended keys are
// 0x80 | code), or 0 when the key has none.
BYTE DInput_DikFromScancode(SDL_Scancode scancode);

// The SDL scancode of a DIK_ code, or SDL_SCANCODE_UNKNOWN.
SDL_Scancode DInput_ScancodeFromDik(BYTE dik);
