// The end of the hero's control stage in a logic tick: the tick's next game
// state, the one physics step of play, the hit timer and the 3D listener with
// the hero's voices.
#pragma once

#include <cstdint>

#include "QuorvelRenderer.h"

// Stores nextState in AppState, steps the scene once by dt, lets the hero's
// hit timer grow up to Brakka.HitDelay, puts the listener at the hero's body
// facing its heading and moves both voices there.
void EndHeroTick(int32_t nextState, float dt);
