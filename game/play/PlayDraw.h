// The drawing of a play frame: the level mesh, the objects and creatures, the
// hero, the blob shadow, the projectiles, the snow and the HUD texts.
#pragma once

#include <cstdint>

enum class PlayDrawResult {
    Drawn,          // the frame was drawn (failures inside post a quit message)
    SceneNotBegun,  // Renderer::BeginScene failed: nothing drawn this pass
    CameraFailed,   // the camera could not be set: the entry function returns 0
};

// The hero flashes red after a hit: hitTimer below Brakka.HitDelay and the
// whole part of hitTimer x 10 odd.
bool HeroHitFlash();

// The running frame: clear, camera, 3D pass, the health, banana and time
// readouts at the paused frame's places, then the HUD messages ("Exit
// Unlocked!", the failure banner, the need-bananas message, the car hint);
// ends the scene itself. Resets contact 966.
PlayDrawResult DrawPlayFrame(float needBananasTimer);

// The paused frame: the same 3D pass without the cull and fill toggles, the
// blob shadow where it was, then the health, banana and time readouts. Leaves
// the scene open for the pause menu.
PlayDrawResult DrawPausedFrame();

// Text of the need-bananas message for the bananas still missing.
void FormatNeedBananas(char* out, unsigned size, uint32_t missing);
