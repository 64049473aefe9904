// The level code's process-wide values: the current level's store, its banana
// count and the hero's blob shadow. The level file reader and the loading
// steps set them; the play code reads them.
#pragma once

#include <cstdint>

class Entity;
struct LevelWorld;

// The current level's store; null when absent. Start-up makes a first, empty
// world; every level file read makes a new one.
extern LevelWorld* CurrentWorld;

// Written by the level file reader besides the store.
extern uint32_t BananaTotal;  // bananas in the level; 0 before the groups are read
extern uint32_t BananaGroup;  // index of the last group that held a banana; kept when a level has none (0 at start)

extern Entity* BlobShadow;  // the flat ellipsoid drawn under the hero; made anew by step 4
