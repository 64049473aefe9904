// Channel handles of the sound library stand-in and the calls on them.
#include <algorithm>
#include <cmath>

#include "fmod_internal.h"

namespace fmodex {
namespace {

// Turns a channel pointer back into a slot of one process-wide table and runs the call on the
// OpenAL source behind it. A system takes a run of slots with ReserveSlots and gives it back with
// FreeSlots; HandleOf packs slot and generation into a pointer and ResolveHandle takes them apart.
// The Channel calls hold the lock from resolving the handle to the last use of the channel state.
// Resolving also makes the owner's context current, which the OpenAL calls after it rely on.
SlotOwner g_slots[kHandleSlots];

}  // namespace

FMOD::Channel* HandleOf(int slot) {
    // The generation is widened before the shift, or its top bits would be lost. Slot 5 in
    // generation 2 gives 0x2005 below the tag bit.
    const uintptr_t bits = kHandleTag | (uintptr_t{g_slots[slot].generation} << kSlotBits) | uintptr_t(slot);
    return reinterpret_cast<FMOD::Channel*>(bits);
}

int ReserveSlots(SystemImpl* system, int count) {
    for (int first = 0; first + count <= kHandleSlots;) {
        int run = 0;
        while (run < count && !g_slots[first + run].system) ++run;
        if (run == count) {
            for (int i = 0; i < count; ++i) {
                g_slots[first + i].system = system;
                g_slots[first + i].channel = i;
            }
            return first;
        }
        // The slot at first + run is taken, so no run can include it: with slots 0 and 1 free and
        // 2 taken, a search for four goes on at 3.
        first += run + 1;
    }
    return -1;
}

void FreeSlots(int first, int count) {
    // A first of -1, meaning nothing reserved, fails the i >= 0 test at once and frees nothing.
    for (int i = first; i >= 0 && i < first + count; ++i) {
        g_slots[i].system = nullptr;
        ++g_slots[i].generation;  // handles of the old system never match again
    }
}

void NextGeneration(int slot) {
    ++g_slots[slot].generation;
}

ChannelState* ResolveHandle(FMOD::Channel* handle, SystemImpl** system) {
    const uintptr_t bits = reinterpret_cast<uintptr_t>(handle);
    // A stray bit between the generation and the tag, or a missing tag as in null, is refused
    // before the table is read.
    if ((bits & ~(kHandleTag | kGenerationMask | kSlotMask)) != 0 || (bits & kHandleTag) == 0) return nullptr;
    const SlotOwner& owner = g_slots[bits & kSlotMask];
    if (!owner.system || owner.generation != static_cast<HandleGeneration>((bits & kGenerationMask) >> kSlotBits))
        return nullptr;
    SystemImpl* s = owner.system;
    s->MakeCurrent();
    // Reap needs the context made current above, and comes after the generation check so that an
    // old handle cannot end a newer play.
    if (s->Reap(owner.channel)) return nullptr;  // its play has just ended
    *system = s;
    return &s->channels[owner.channel];
}

}  // namespace fmodex

using fmodex::ChannelState;
using fmodex::Lock;
using fmodex::SystemImpl;

namespace FMOD {

FMOD_RESULT Channel::setPaused(bool paused) {
    std::lock_guard<std::mutex> hold(Lock());
    SystemImpl* s = nullptr;
    ChannelState* ch = fmodex::ResolveHandle(this, &s);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    // Without this return, unpausing a playing source would call alSourcePlay again, which
    // restarts it from the beginning.
    if (paused == ch->paused) return FMOD_OK;
    ch->paused = paused;
    if (paused) {
        if (ch->started) alSourcePause(ch->source);
    } else {
        alSourcePlay(ch->source);  // from where it was paused, or from the start
        ch->started = true;
    }
    return alGetError() == AL_NO_ERROR ? FMOD_OK : FMOD_ERR_INTERNAL;
}

FMOD_RESULT Channel::stop() {
    std::lock_guard<std::mutex> hold(Lock());
    SystemImpl* s = nullptr;
    ChannelState* ch = fmodex::ResolveHandle(this, &s);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    // The distance from the first element is the channel number. EndPlay then moves the generation
    // on, so this handle is refused from now on.
    s->EndPlay(static_cast<int>(ch - s->channels.data()));
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume) {
    // std::clamp would let a NaN through, as its comparisons are all false.
    if (std::isnan(volume)) return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(Lock());
    SystemImpl* s = nullptr;
    ChannelState* ch = fmodex::ResolveHandle(this, &s);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    alSourcef(ch->source, AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
    return alGetError() == AL_NO_ERROR ? FMOD_OK : FMOD_ERR_INTERNAL;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel) {
    std::lock_guard<std::mutex> hold(Lock());
    SystemImpl* s = nullptr;
    ChannelState* ch = fmodex::ResolveHandle(this, &s);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    if (!ch->sound->is3D) return FMOD_ERR_NEEDS3D;
    // Both vectors are checked before either is applied, so a bad velocity does not leave the
    // position changed.
    if ((pos && !fmodex::Finite(*pos)) || (vel && !fmodex::Finite(*vel))) return FMOD_ERR_INVALID_PARAM;
    float v[3];
    if (pos) {
        fmodex::ToAl(*s, *pos, v);
        alSourcefv(ch->source, AL_POSITION, v);
    }
    if (vel) {
        fmodex::ToAl(*s, *vel, v);
        alSourcefv(ch->source, AL_VELOCITY, v);
    }
    return alGetError() == AL_NO_ERROR ? FMOD_OK : FMOD_ERR_INTERNAL;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel) {
    std::lock_guard<std::mutex> hold(Lock());
    SystemImpl* s = nullptr;
    ChannelState* ch = fmodex::ResolveHandle(this, &s);
    if (!ch) return FMOD_ERR_INVALID_HANDLE;
    if (!ch->sound->is3D) return FMOD_ERR_NEEDS3D;
    float v[3];
    if (pos) {
        alGetSourcefv(ch->source, AL_POSITION, v);
        *pos = fmodex::FromAl(*s, v);
    }
    if (vel) {
        alGetSourcefv(ch->source, AL_VELOCITY, v);
        *vel = fmodex::FromAl(*s, v);
    }
    return alGetError() == AL_NO_ERROR ? FMOD_OK : FMOD_ERR_INTERNAL;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying) {
    if (!isplaying) return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(Lock());
    SystemImpl* s = nullptr;
    *isplaying = fmodex::ResolveHandle(this, &s) != nullptr;
    return *isplaying ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

}  // namespace FMOD
