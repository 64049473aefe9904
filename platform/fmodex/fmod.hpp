// Stand-in for the FMOD Ex sound library's C++ interface, over OpenAL Soft,
// libsndfile (WAV and the other formats it reads) and libmpg123 (MP3).
//
// Provided, and nothing else:
//   FMOD_System_Create
//   System::init, close, release, update, createSound, playSound,
//          set3DListenerAttributes
//   Sound::release, getDefaults, setDefaults
//   Channel::setPaused, stop, setVolume, set3DAttributes, isPlaying
//   FMOD_ErrorString (fmod_errors.h)
//
// Behaviour the callers rely on:
// - 3D sounds use inverse roll-off with a minimum distance of 1 and a maximum
//   of 10000 (the gain is min / (min + (d - min)), clamped to [min, max]),
//   Doppler scale 1 at 340 units per second.
// - Coordinates are left-handed (x right, y up, z forward) unless init was
//   given FMOD_INIT_3D_RIGHTHANDED.
// - Streams are decoded while they play, fed by a thread of the system, so a
//   stream goes on playing when update is not called.
// - A channel handle names one play on one channel. Once that play ends, is
//   stopped, is replaced or its sound is released, every call on the handle
//   returns FMOD_ERR_INVALID_HANDLE and does nothing; a handle never dangles,
//   even after the system is released. The caller must not call through a
//   null handle.
// - A stream sound plays on one channel at a time: playing it again moves it
//   (from its start) to the new channel. A sound loaded whole may play on any
//   number of channels at once.
// - Lifetimes: System::release releases every sound the system still holds.
//   Sound::release stops every channel playing the sound and closes its file;
//   the sound must not be used afterwards.
// - Every call may come from any thread; the library takes one lock.
#pragma once

#include "fmod.h"

namespace FMOD {

class System;
class Sound;
class Channel;

}  // namespace FMOD

// Makes a system object (not initialised). FMOD_ERR_INVALID_PARAM for a null
// pointer, FMOD_ERR_MEMORY when it cannot be allocated (*system := null).
FMOD_RESULT FMOD_System_Create(FMOD::System** system);

namespace FMOD {

class System {
 public:
  // Opens the default audio device with maxchannels channels (1..4093).
  // FMOD_ERR_INITIALIZED when already initialised, FMOD_ERR_INVALID_PARAM for
  // a bad count or extradriverdata not null, FMOD_ERR_OUTPUT_INIT when no
  // device opens (the system stays usable for another init).
  FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
  // Stops every channel, releases every sound and closes the device; the
  // system may be initialised again. FMOD_OK also when not initialised.
  FMOD_RESULT close();
  // close, then frees the system object.
  FMOD_RESULT release();
  // Housekeeping of ended channels and streams. Needed for nothing else: 3D
  // changes apply at once and streams are fed without it.
  FMOD_RESULT update();

  // Makes a sound from a file. mode: FMOD_DEFAULT or any of FMOD_LOOP_NORMAL,
  // FMOD_3D, FMOD_CREATESTREAM. exinfo must be null. Results:
  // FMOD_ERR_FILE_NOTFOUND, FMOD_ERR_FILE_BAD (unreadable, not a regular file,
  // empty), FMOD_ERR_FORMAT (not WAV/MP3/another format libsndfile reads, or
  // more than two channels), FMOD_ERR_MEMORY; *sound := null on failure.
  FMOD_RESULT createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);

  // Plays sound on a channel (see FMOD_CHANNELINDEX) with the sound's default
  // frequency, volume, pan and priority; paused keeps it silent until
  // setPaused(false). A 3D channel starts at the origin, at rest.
  // *channel := the new handle (channel may be null except with
  // FMOD_CHANNEL_REUSE); on failure *channel := null.
  FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);

  // Listener 0's position, velocity (units per second), forward and up
  // (unit length, perpendicular). A null pointer leaves that value as it is.
  FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                      const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
  // The four values as they stand; a null pointer skips that value.
  FMOD_RESULT get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward,
                                      FMOD_VECTOR* up);

 protected:
  System() = default;
  ~System() = default;
  System(const System&) = delete;
  System& operator=(const System&) = delete;
};

class Sound {
 public:
  // Stops every channel playing the sound, then frees it (and closes a
  // stream's file).
  FMOD_RESULT release();
  // The values each play starts with: frequency in Hz (the file's rate until
  // set), volume 0..1 (1), pan -1..1 (0, 2D mono sounds only), priority 0..256
  // (128; 0 is the most important). Null pointers are skipped.
  FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
  // Volume and pan are clamped; FMOD_ERR_INVALID_PARAM for a frequency that
  // is not above 0, a priority outside 0..256 or NaN.
  FMOD_RESULT setDefaults(float frequency, float volume, float pan, int priority);

 protected:
  Sound() = default;
  ~Sound() = default;
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;
};

// A channel handle. Handles are made only by System::playSound; they are
// numbers, not objects, and the calls below never read through them.
class Channel {
 public:
  FMOD_RESULT setPaused(bool paused);
  // Ends the play; the handle is invalid from then on.
  FMOD_RESULT stop();
  // 0..1, clamped; FMOD_ERR_INVALID_PARAM for NaN.
  FMOD_RESULT setVolume(float volume);
  // Position and velocity of a 3D channel; a null pointer leaves that value.
  // FMOD_ERR_NEEDS3D for a 2D channel, FMOD_ERR_INVALID_PARAM for a value that
  // is not finite.
  FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
  // The two values as they stand (a new play's: the origin, at rest); a null
  // pointer skips that value. FMOD_ERR_NEEDS3D for a 2D channel.
  FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
  // *isplaying := whether the play goes on (also while paused). An ended play
  // gives false and FMOD_ERR_INVALID_HANDLE.
  FMOD_RESULT isPlaying(bool* isplaying);

 private:
  Channel() = delete;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
};

}  // namespace FMOD
