// The hero on foot: keys and mouse become motion, jumps, throws, turning and
// animations; the ground probe and the fall damage.
//
// Keys: W forward, S back, A step left, D step right, Space throw a
// snowball, Left / Right turn; left mouse button jumps, a right-button click
// toggles the first-person view, mouse movement looks around.
//
// The hidden combination that completes a level at once, for testers: hold
// H, J, K and L together. No other control of the game uses these four keys.
#pragma once

#include <cstdint>

#include "platform/dinput8/dinput.h"

class InputDevice;

// Key codes of the hidden combination.
constexpr int32_t HiddenComboKeys[4] = {DIK_H, DIK_J, DIK_K, DIK_L};

// Clears every on-foot value for a new level (the ground height too, so a new
// level never starts from the last level's ground).
void ResetHeroMotion();

// True when all four keys of the hidden combination are down at the last poll.
bool HiddenComboHeld(InputDevice* input);

// One logic tick on foot, the input device already polled. Returns the tick's
// next game state: 2 to go on playing, 12 when the hidden combination
// completed the level (the rest of the control and the camera follow are then
// skipped). Does nothing and returns 2 when there is no hero.
int32_t UpdateHeroOnFoot(float dt);
