// The one sound system of the process: the library's system object and the 3D
// listener.
#include <fmod.hpp>
#include <fmod_errors.h>

#include <cstdio>
#include <new>

#include "game/audio/SoundLayer.h"

namespace {

constexpr int kChannels = 310;
SoundSystem* g_instance = nullptr;

FMOD_VECTOR ToVector(const Vec3& v) {
    return FMOD_VECTOR{v.x, v.y, v.z};
}

}  // namespace

SoundSystem* SoundSystem::Instance() {
    if (!g_instance) g_instance = new (std::nothrow) SoundSystem;
    return g_instance;
}

int32_t SoundSystem::Init(bool rightHanded) {
    if (initialised) return kSoundAlreadyInitialised;
    // A system object made by an earlier, failed Init is started again rather
    // than made anew.
    FMOD_RESULT r = FMOD_OK;
    if (!system) r = FMOD_System_Create(&system);
    if (r == FMOD_OK) r = system->init(kChannels, rightHanded ? FMOD_INIT_3D_RIGHTHANDED : FMOD_INIT_NORMAL, nullptr);
    if (r != FMOD_OK) {
        // Said once: level loading tries again on every level.
        static bool reported = false;
        if (!reported) {
            std::fprintf(stderr,
                         "SoundSystem::Init: the sound system failed to start (%s); the game goes on without sound\n",
                         FMOD_ErrorString(r));
            reported = true;
        }
        return kSoundStartFailed;
    }
    initialised = true;
    return kSoundOk;
}

int32_t SoundSystem::UpdateListener(Vec3 position, Vec3 velocity, Vec3 forward, Vec3 up) {
    if (!initialised) return kSoundNotInitialised;
    const FMOD_VECTOR p = ToVector(position), v = ToVector(velocity), f = ToVector(forward), u = ToVector(up);
    if (system->set3DListenerAttributes(0, &p, &v, &f, &u) != FMOD_OK) return kSoundLibraryError;
    if (system->update() != FMOD_OK) return kSoundLibraryError;
    return kSoundOk;
}
