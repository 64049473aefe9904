/*
 * Starts one fixed sound through the 3D effects player, with position and velocity zero.
 */
#include "game/screens/MenuSound.h"

#include "game/audio/SoundLayer.h"
#include "game/play/PlayState.h"

void PlayMenuSound() {
    float positionAndVelocity[6] = {0, 0, 0, 0, 0, 0};
    EffectsPlayer.Play3D(&MenuSoundChannel, SoundNames[16], true, false, true, 1.0f, positionAndVelocity);
}
