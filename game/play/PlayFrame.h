// One pass of the frame loop while a level is played (AppState 2): the logic
// tick with the time limit and the pause request, the exit test, the drawing,
// the pause menu and the end of play.
//
// Order of a logic tick: time and its warning, input and Escape, the hero's
// control (on foot with the camera follow, or riding), EndHeroTick with the
// physics step, the creatures, the projectiles, the snow and the contact
// rules. Then on every pass the contact resets and the exit test, the drawing
// on a drawn pass, and the end timer.
#pragma once

#include <cstdint>

// The frame loop's values for this pass.
struct PlayPassTiming {
    float now = 0.0f;           // clock of this pass, seconds
    float previousPass = 0.0f;  // clock of the previous pass
    float dt = 0.0f;            // the logic step (0.05 once the first tick has run)
    bool tick = false;          // a logic tick is due this pass
    bool drawFrame = false;     // a frame is drawn this pass
};

// One play pass. It may set AppState to 1, 2, 10, 12 or 13; needBananasTimer
// is the frame loop's need-bananas timer. Returns false when the camera could
// not be set while drawing: the entry function then returns 0 at once.
bool RunPlayPass(const PlayPassTiming& timing, float& needBananasTimer);
