// The layer's process-wide objects and its free functions: the effect names
// and the music.
#include <fmod_errors.h>

#include <cstdio>

#include "game/audio/SoundLayer.h"
#include "game/config/Settings.h"

// The music player is made first, so the effects player is released first at
// the process's end.
SoundPlayer MusicPlayer;
SoundPlayer EffectsPlayer;
SoundSystem* GameSoundSystem = nullptr;
FMOD::Channel* MusicChannel = nullptr;
char SoundNames[kSoundNameCount][kSoundNameLength];

namespace {

constexpr const char* kSoundFiles[kSoundNameCount] = {
    "Sounds/Vorlak0.wav", "Sounds/Vorlak1.wav", "Sounds/Vorlak2.wav", "Sounds/Vorlak3.wav", "Sounds/GR0.wav",
    "Sounds/GR1.wav",     "Sounds/GR2.wav",     "Sounds/GR3.wav",     "Sounds/Robot0.wav",  "Sounds/Robot1.wav",
    "Sounds/Robot2.wav",  "Sounds/Robot3.wav",  "Sounds/Spider0.wav", "Sounds/Spider1.wav", "Sounds/Spider2.wav",
    "Sounds/Spider3.wav", "Sounds/menu.wav",    "Sounds/gunshot.wav", "Sounds/banana.wav",  "Sounds/complete.wav",
    "Sounds/failed.wav",
};

// Streams the music, paused, sets its volume, then lets it go. A file that
// cannot be played is reported and the game goes on without music.
void StartMusic(const char* file, bool loop) {
    int32_t r = MusicPlayer.Play2D(&MusicChannel, file, true, loop, false);
    if (r == kSoundLibraryError) {
        std::fprintf(stderr, "Music \"%s\" cannot be played (%s); the game goes on without it\n", file ? file : "",
                     FMOD_ErrorString(static_cast<FMOD_RESULT>(MusicPlayer.lastLibraryResult)));
        return;
    }
    if (r != kSoundOk) return;  // no sound system: the game is silent anyway
    MusicPlayer.SetVolume(MusicChannel, UserSettings.MusicVolume);
    MusicPlayer.Resume(MusicChannel);
}

}  // namespace

void FillSoundNames() {
    for (int i = 0; i < kSoundNameCount; ++i) std::snprintf(SoundNames[i], kSoundNameLength, "%s", kSoundFiles[i]);
}

void PlayLevelMusic(const char* file) {
    StartMusic(file, true);
}

void PlayMusic(const char* file, bool loop) {
    StartMusic(file, loop);
}

void StopMusic() {
    MusicPlayer.Stop(MusicChannel);
}
