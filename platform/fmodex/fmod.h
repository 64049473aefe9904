// Types and constants of the sound library stand-in, shared by its C++ classes
// (fmod.hpp). Numeric values are this layer's own unless the game's code fixes
// them (the mode, init and channel-index values it passes).
#pragma once

// Result of every call. FMOD_OK is success; FMOD_ErrorString (fmod_errors.h)
// gives a text for each value.
typedef enum {
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC,   // every channel is busy with a more important sound
    FMOD_ERR_FILE_BAD,        // the file could not be read
    FMOD_ERR_FILE_NOTFOUND,   // no such file
    FMOD_ERR_FORMAT,          // not a sound format this layer decodes
    FMOD_ERR_INITIALIZED,     // init on a system that is already initialised
    FMOD_ERR_INTERNAL,        // the audio back end refused an operation
    FMOD_ERR_INVALID_HANDLE,  // a released sound, or a channel that ended, was stopped or was reused
    FMOD_ERR_INVALID_PARAM,   // an argument out of range, a null pointer that is required, NaN
    FMOD_ERR_MEMORY,          // out of memory, or a sound too large to load whole
    FMOD_ERR_NEEDS3D,         // a 3D call on a channel playing a 2D sound
    FMOD_ERR_OUTPUT_INIT,     // no audio device could be opened
    FMOD_ERR_UNINITIALIZED,   // a call that needs init before init succeeded
} FMOD_RESULT;

// Sound modes for System::createSound (bit flags).
typedef unsigned int FMOD_MODE;
#define FMOD_DEFAULT 0x00000000u       // 2D, not looping, loaded whole
#define FMOD_LOOP_NORMAL 0x00000002u   // loops without end
#define FMOD_3D 0x00000010u            // positioned in 3D (a stereo file is mixed down to mono)
#define FMOD_CREATESTREAM 0x00000080u  // decoded from the open file while it plays

// Flags for System::init.
typedef unsigned int FMOD_INITFLAGS;
#define FMOD_INIT_NORMAL 0x00000000u          // left-handed 3D coordinates
#define FMOD_INIT_3D_RIGHTHANDED 0x00000002u  // right-handed 3D coordinates

// Channel choice for System::playSound: a channel index 0..maxchannels-1, or
// one of these.
typedef enum {
    FMOD_CHANNEL_FREE = -1,   // any free channel (the least important is taken when none is free)
    FMOD_CHANNEL_REUSE = -2,  // the channel *channel names; like FMOD_CHANNEL_FREE when it names none
} FMOD_CHANNELINDEX;

// A 3D vector in the system's coordinates (left-handed unless init said
// FMOD_INIT_3D_RIGHTHANDED).
typedef struct {
    float x;
    float y;
    float z;
} FMOD_VECTOR;

// Extended creation information; this layer takes none (pass null).
typedef struct FMOD_CREATESOUNDEXINFO FMOD_CREATESOUNDEXINFO;
