// A text for each result of the sound library stand-in.
#pragma once

#include "fmod.h"

// Turns a result into a fixed English sentence through a plain switch. The texts are string
// literals, so the pointer stays valid for the life of the program and the caller must neither
// free nor change it. It takes no lock and reads no system state, so a failed call can be reported
// from whichever thread made it.
static inline const char* FMOD_ErrorString(FMOD_RESULT result) {
    switch (result) {
        case FMOD_OK:
            return "No errors.";
        case FMOD_ERR_CHANNEL_ALLOC:
            return "Every channel is in use by a more important sound.";
        case FMOD_ERR_FILE_BAD:
            return "Error reading the file.";
        case FMOD_ERR_FILE_NOTFOUND:
            return "File not found.";
        case FMOD_ERR_FORMAT:
            return "Unsupported or unrecognised sound file format.";
        case FMOD_ERR_INITIALIZED:
            return "The system is already initialised.";
        case FMOD_ERR_INTERNAL:
            return "The audio back end refused an operation.";
        case FMOD_ERR_INVALID_HANDLE:
            return "Invalid handle: the sound was released or the channel has ended.";
        case FMOD_ERR_INVALID_PARAM:
            return "An invalid parameter was passed.";
        case FMOD_ERR_MEMORY:
            return "Not enough memory or resources.";
        case FMOD_ERR_NEEDS3D:
            return "The call needs a 3D sound.";
        case FMOD_ERR_OUTPUT_INIT:
            return "No audio output device could be opened.";
        case FMOD_ERR_UNINITIALIZED:
            return "The system is not initialised.";
    }
    // Reached by a value that matches no case, so callers never get null.
    return "Unknown error.";
}
