// The stepwise loading of a chosen level: 51 small steps, one per drawn frame
// of the loading state, so that the loading screen shows a text and a
// percentage between them. Step 25 reads the level file; after step 50 play
// begins.
#pragma once

#include <cstdint>

// Runs step LoadStep and advances it. True when the step just run was step 50
// (and at once, doing nothing, when LoadStep is above 50); false otherwise.
// A level that cannot be loaded (step 25: the file, or step 27: no room or no
// model for the hero) shows "Error in Loading Level" under "Error" and ends
// the process with code 0.
bool LoadLevelStep(const char* levelFile, const char* musicFile);

// The loading screen's text for a step value (0 to 50, "Starting..." above).
const char* LoadStepText(int32_t step);

// The contact watches of the loaded level (step 38; the level-1 reload uses
// it too): the hero against each creature under the group's kind, every
// rocket against the creatures of kinds other than 0 (777), the hero against
// bananas (983), the exit (956) and the car (966). Sets Scene::Color to
// 0xFFFF0000 first. Does nothing without a world or a hero.
void RegisterLevelContactWatches();
