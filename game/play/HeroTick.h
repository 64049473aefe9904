// The end of the hero's control stage in a logic tick: the tick's next game
// state, the one physics step of play, the hit timer and the 3D listener with
// the hero's voices.
#pragma once

#include <cstdint>

#include "QuorvelRenderer.h"

namespace FMOD { class Channel; }

extern Vec3 ListenerPosition;  // last listener position handed to the sound system
extern Vec3 ListenerVelocity;  // last listener velocity
extern FMOD::Channel* HeroPainChannel;   // the hero's pain voice; null until used
extern FMOD::Channel* HeroDeathChannel;  // the hero's death voice; null until used

// Stores nextState in AppState, steps the scene once by dt, lets the hero's
// hit timer grow up to Brakka.HitDelay, puts the listener at the hero's body
// facing its heading and moves both voices there.
void EndHeroTick(int32_t nextState, float dt);
