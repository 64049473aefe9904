// The listener back at the origin, as at start-up and when play ends.
#include <cmath>

#include "game/audio/SoundLayer.h"
#include "game/play/PlayState.h"

int32_t ResetListener() {
    ListenerPosition = Vec3{0, 0, 0};
    ListenerVelocity = Vec3{0, 0, 0};
    if (!GameSoundSystem) return kSoundNoSystem;
    // Facing +z (the cosine of heading 0) with +y up.
    return GameSoundSystem->UpdateListener(Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{0, 0, std::cos(0.0f)}, Vec3{0, 1.0f, 0});
}
