// The game's sound layer over FMOD Ex: one SoundSystem that owns the sound
// library's system object and the 3D listener, and SoundPlayer objects that
// make a sound from a file and play it on a channel whose handle the caller
// keeps. Two players live for the whole run, one for the music and one for the
// effects; free functions start and stop the music, reset the listener and fill
// the table of effect file names.
//
// Channel handles: a channel handle is an FMOD::Channel pointer kept by the
// caller in a variable of its own (null at program start). A play is given the
// variable's address, plays on the channel it names (reusing it) and writes the
// channel it played on back. A handle whose channel has ended, or a null one,
// is harmless: every operation on it gives kSoundLibraryError.
//
// Ownership: a player owns the sounds it makes. A new play on a channel
// variable releases the sound that variable played before, and a sound whose
// play has ended is released at the player's next play, so repeated plays hold
// no more than one sound (and, streamed, one open file) per variable.
//
// All calls come from the game's one thread; the library feeds its streams on
// its own thread, so music goes on while nothing calls UpdateListener.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QuorvelRenderer.h"

namespace FMOD {
class System;
class Sound;
class Channel;
}  // namespace FMOD

// Results of the layer's operations.
enum : int32_t {
    kSoundOk = 0,
    kSoundLibraryError = 2,         // the library reported an error, or a null/stale channel handle
    kSoundNotInitialised = 3,       // SoundSystem::Init has not succeeded
    kSoundNoSystem = 4,             // the SoundSystem could not be allocated
    kSoundStartFailed = 101,        // the library's system could not be made or started
    kSoundAlreadyInitialised = -1,  // SoundSystem::Init after a successful one
};

// The one sound system of the process, made on first use and kept to the end.
class SoundSystem {
public:
    // The existing system, or a new one (master volume 1.0, not initialised).
    // Null when it cannot be allocated; the next call tries again.
    static SoundSystem* Instance();

    // Makes and starts the library's system with 310 channels, left-handed
    // unless rightHanded. 0 on success; -1 when already initialised (nothing
    // changes); 101 when the library's system cannot be made or started (the
    // first such failure is written to standard error; a later call tries
    // again).
    int32_t Init(bool rightHanded);

    // Listener 0 := the four vectors (game coordinates), then the library's
    // per-frame update. 0; 2 when the library refuses either; 3 when not
    // initialised.
    int32_t UpdateListener(Vec3 position, Vec3 velocity, Vec3 forward, Vec3 up);

    // Releases every player's sounds, then the library's system (its device
    // closes); the system is not initialised afterwards and Init may run again.
    // The game itself never calls this; tests and tools do.
    void Shutdown();

    float masterVolume = 1.0f;       // default volume of every sound the players make
    bool initialised = false;        // Init succeeded
    FMOD::System* system = nullptr;  // the library's system object

private:
    SoundSystem() = default;
};

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();  // releases whatever the player still holds
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Makes a 3D sound from file (streamed from the file when stream, looping
    // when loop) and plays it on *channel (reused) or, when channel is null, on
    // any free channel, started at once when start, else paused. The sound's
    // default volume is the system's master volume; positionAndVelocity points
    // to six floats (position, then velocity; null means both zero).
    // unusedVolume is not used. 0 when it plays; 4 no system; 3 not initialised;
    // 2 the file could not be made into a sound or the library refused the play.
    // *channel := the channel played on once a play was attempted; unchanged
    // when the sound could not be made.
    int32_t Play3D(FMOD::Channel** channel, const char* file, bool stream, bool loop, bool start, float unusedVolume,
                   const float* positionAndVelocity);
    // The same without the 3D mode and without 3D attributes.
    int32_t Play2D(FMOD::Channel** channel, const char* file, bool stream, bool loop, bool start);

    // These act on the channel alone. 0; 2 when the library refuses or the
    // handle is null or stale.
    int32_t SetPosition(FMOD::Channel* channel, Vec3 position, Vec3 velocity);
    int32_t Resume(FMOD::Channel* channel);
    int32_t Stop(FMOD::Channel* channel);
    int32_t SetVolume(FMOD::Channel* channel, float volume);  // 0..1

    // Releases every sound the player holds (stopping their channels) and
    // forgets them; loaded := false. 0; 2 when the library reported an error.
    // Releasing twice is harmless.
    int32_t Release();
    // Release, only when the last play went through (loaded is set).
    void ReleaseIfLoaded();

    // The number of sounds the player holds now: one per channel variable
    // whose play goes on, plus free-channel plays that go on.
    size_t HeldSounds() const { return held_.size(); }

    FMOD::Sound* sound = nullptr;  // the sound the player made last, while it holds it
    bool loaded = false;           // the last play went through completely
    int lastLibraryResult = 0;     // the library's FMOD_RESULT of the last failed play (0 when none)

private:
    struct Held {
        FMOD::Channel** variable;  // the caller's channel variable; null for a free-channel play
        FMOD::Channel* channel;    // the channel the play got
        FMOD::Sound* sound;
    };
    int32_t Play(FMOD::Channel** channel, const char* file, bool is3D, bool stream, bool loop, bool start,
                 const float* positionAndVelocity);
    bool ReleaseHeld(size_t index);
    void ReapEndedPlays();

    std::vector<Held> held_;
    SoundPlayer* prev_ = nullptr;  // every player, so that Shutdown can release them
    SoundPlayer* next_ = nullptr;
    friend class SoundSystem;
};

// The two players, made before the entry point runs.
extern SoundPlayer MusicPlayer;
extern SoundPlayer EffectsPlayer;

// The game's copy of the SoundSystem pointer, stored by start-up and by level
// loading from SoundSystem::Instance; null until then.
extern SoundSystem* GameSoundSystem;

// The music's channel handle.
extern FMOD::Channel* MusicChannel;

// The effect file names, filled by FillSoundNames.
constexpr int kSoundNameCount = 21;
constexpr int kSoundNameLength = 100;
extern char SoundNames[kSoundNameCount][kSoundNameLength];
enum : int {
    SoundVorlak0 = 0,   // 0..3 "Sounds/Vorlak0.wav" .. "Sounds/Vorlak3.wav"
    SoundGR0 = 4,       // 4..7 "Sounds/GR0.wav" ..
    SoundRobot0 = 8,    // 8..11 "Sounds/Robot0.wav" ..
    SoundSpider0 = 12,  // 12..15 "Sounds/Spider0.wav" ..
    SoundMenu = 16,
    SoundGunshot = 17,
    SoundBanana = 18,
    SoundComplete = 19,
    SoundFailed = 20,
};

// Writes the 21 file names into SoundNames.
void FillSoundNames();

// ListenerPosition and ListenerVelocity := (0, 0, 0); the listener to the
// origin facing +z with +y up through GameSoundSystem. The UpdateListener
// result; 4 when GameSoundSystem is not set.
int32_t ResetListener();

// The level's music on MusicChannel: streamed, looping, started paused, given
// UserSettings.MusicVolume, then resumed. A file that cannot be played leaves
// the game without music and is reported on standard error.
void PlayLevelMusic(const char* file);
// The same with the loop flag given (the credits music does not loop).
void PlayMusic(const char* file, bool loop);
// Stops MusicChannel.
void StopMusic();
