// The hero on foot: keys and mouse become motion, jumps, throws, turning and
// animations; the ground probe and the fall damage.
//
// Keys (DirectInput codes): W 0x11 forward, S 0x1F back, A 0x1E step left,
// D 0x20 step right, Space 0x39 throw a snowball, Left 0xCB / Right 0xCD
// turn; left mouse button jumps, a right-button click toggles the
// first-person view, mouse movement looks around.
//
// The hidden combination that completes a level at once, for testers: hold
// H, J, K and L together (0x23, 0x24, 0x25, 0x26). No other control of the
// game uses these four keys.
#pragma once

#include <cstdint>

class InputDevice;

// Key codes of the hidden combination.
constexpr int32_t HiddenComboKeys[4] = {0x23, 0x24, 0x25, 0x26};  // H J K L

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
