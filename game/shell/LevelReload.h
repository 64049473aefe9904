// The debug command 40003 (WM_COMMAND): level 1 read again under the running
// play state.
#pragma once

// Ends a ride under way, reads "Levels/Level1.bkl" into the scene, plays its
// music, makes the hero again and puts it and the camera at the level's
// start, then replaces the contact watches with the new level's.
void ReloadLevelOne();
