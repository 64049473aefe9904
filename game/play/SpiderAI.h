// The Spider (creature kind 4) hangs at the height the level placed it. When
// the hero comes within its view radius on the ground plane it turns toward
// the hero and closes in, sinking to 3 above the hero's body; down there it
// stays after the hero for the hold time, then rises back to its resting
// height and may drop again. The behaviour places its body every tick; the
// spider has no animation table, its state only steers the behaviour.
#pragma once

#include "game/play/Creatures.h"

struct SpiderAI : CreatureRecord {
    float chaseHeading = 0.0f;             // heading toward the hero
    Vec3 chaseVelocity{0.0f, 0.0f, 0.0f};  // velocity toward the hero
    float dropHeight = 0.0f;               // the hero's height + 3, refreshed at every think
    float restHeight = -1000.0f;           // height to rise back to; below -900 not yet known
    float holdTimer = 0.0f;                // seconds spent down at the hero
    float thinkTimer = 0.0f;               // seconds since the last think
};

// One tick of one spider; P is the hero's position, dt the logic step.
void UpdateSpider(SpiderAI& ai, Vec3 P, float dt);
