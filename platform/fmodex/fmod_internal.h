// Inside the sound library stand-in: the system, sound and channel state, the
// channel handle table and the decoders. Not for callers.
//
// Locking: one process-wide mutex (Lock()) guards every field below and every
// OpenAL call, from the callers' threads and from each system's feeder thread.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fmod.hpp"

namespace fmodex {

std::mutex& Lock();

// A source of 16-bit interleaved PCM frames from an open file.
class Decoder {
public:
    virtual ~Decoder() = default;
    // Up to frames frames into out (frames × channels samples). The number of
    // frames read; 0 at the end of the file; -1 on a decoding error.
    virtual long Read(int16_t* out, long frames) = 0;
    // Back to the first frame; false when the file cannot seek.
    virtual bool Rewind() = 0;
    int channels = 0;  // 1 or 2
    int rate = 0;      // frames per second
};

// Opens path and picks the decoder by the file's first bytes (an ID3 tag or an
// MPEG frame header: libmpg123; anything else: libsndfile).
FMOD_RESULT OpenDecoder(const char* path, std::unique_ptr<Decoder>* out);

struct SystemImpl;

constexpr int kStreamBuffers = 4;               // buffers queued on a stream's source
constexpr long kStreamFrames = 4096;            // frames per stream buffer (about 93 ms at 44.1 kHz)
constexpr size_t kMaxSampleBytes = 256u << 20;  // largest sound loaded whole

struct SoundImpl : FMOD::Sound {
    SystemImpl* system = nullptr;
    bool is3D = false;
    bool loop = false;
    bool stream = false;
    int fileChannels = 0;  // channels of the file
    int channels = 0;      // channels handed to OpenAL (1 for a 3D sound)
    int rate = 0;
    ALenum format = 0;
    // Loaded whole:
    ALuint buffer = 0;
    // Streamed:
    std::unique_ptr<Decoder> decoder;
    ALuint streamBuffers[kStreamBuffers] = {};
    bool rewindNeeded = false;     // the decoder has been read since it was opened or rewound
    int streamChannel = -1;        // the channel the stream plays on, or -1
    std::vector<int16_t> scratch;  // decoded frames before a mix-down

    float defaultFrequency = 0.0f;
    float defaultVolume = 1.0f;
    float defaultPan = 0.0f;
    int defaultPriority = 128;
};

struct ChannelState {
    ALuint source = 0;
    SoundImpl* sound = nullptr;  // null when the channel is free
    bool paused = false;
    bool started = false;      // alSourcePlay has been called for this play
    bool streamEnded = false;  // the decoder gave its last frame (no loop)
    int priority = 128;
    uint64_t order = 0;  // when the play began, for stealing the oldest
};

// Channel handles: every channel of every system owns a slot of a process-wide
// table, and a handle names (slot, generation). Ending a play moves the slot to
// its next generation, so an old handle no longer matches. A handle is not the
// address of an object: it is the number kHandleTag | generation << kSlotBits |
// slot made into a pointer, and the channel calls only take it apart, never
// read through it. So no handle ever dangles, even after its system is gone.
// The tag bit lies above every address a process has, so no pointer of the
// caller's is taken for a handle, and no handle is null. A 32-bit generation
// comes back to an old value only after 2^32 plays on one channel.
using HandleGeneration = uint32_t;

constexpr int kSlotBits = 12;
constexpr int kHandleSlots = 1 << kSlotBits;
constexpr int kGenerationBits = 32;
constexpr uintptr_t kSlotMask = (uintptr_t{1} << kSlotBits) - 1;
constexpr uintptr_t kGenerationMask = ((uintptr_t{1} << kGenerationBits) - 1) << kSlotBits;
constexpr uintptr_t kHandleTag = uintptr_t{1} << 63;

static_assert(sizeof(uintptr_t) == 8 && sizeof(FMOD::Channel*) == sizeof(uintptr_t),
              "a handle carries its slot, generation and tag in a 64-bit pointer");
static_assert(sizeof(HandleGeneration) * 8 == kGenerationBits, "the generation fills its field exactly");
static_assert(kSlotBits + kGenerationBits < 63, "slot and generation stay below the tag bit");
static_assert((kSlotMask & kGenerationMask) == 0 && ((kSlotMask | kGenerationMask) & kHandleTag) == 0,
              "the fields of a handle do not overlap");

struct SlotOwner {
    SystemImpl* system = nullptr;  // null: the slot belongs to no system
    int channel = 0;
    HandleGeneration generation = 0;  // wraps only after 2^32 plays (unsigned)
};

// Finds the system and channel a handle names, under the lock. Null when the
// handle is not one of ours, its slot is free, its generation is old or its
// play has ended (which frees the channel).
ChannelState* ResolveHandle(FMOD::Channel* handle, SystemImpl** system);
FMOD::Channel* HandleOf(int slot);
// Reserves count consecutive slots for a system; -1 when none are left.
int ReserveSlots(SystemImpl* system, int count);
void FreeSlots(int first, int count);
void NextGeneration(int slot);

struct SystemImpl : FMOD::System {
    bool initialised = false;
    bool rightHanded = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool directChannels = false;  // AL_SOFT_direct_channels: 2D stereo goes straight to the speakers
    std::vector<ChannelState> channels;
    int firstSlot = -1;
    int nextChannel = 0;  // where the search for a free channel starts
    uint64_t playCount = 0;
    std::vector<SoundImpl*> sounds;

    std::thread feeder;
    std::condition_variable wake;
    bool stopFeeder = false;

    SystemImpl* nextLive = nullptr;  // the list of initialised systems, for the exit handler

    // All of these run under the lock.
    void MakeCurrent();
    // Ends the play on channel c: the source stops and lets go of its buffers,
    // the slot moves to its next generation.
    void EndPlay(int c);
    // True when the play on c is over (a sound loaded whole that stopped, or a
    // stream whose last buffer has played).
    bool PlayIsOver(int c);
    // Ends c when its play is over; true when the channel is free afterwards.
    bool Reap(int c);
    // Unqueues played buffers, decodes into them and requeues; restarts a source
    // that ran dry.
    void FeedStream(int c);
    // Decodes into buffer b; false when the stream has nothing more.
    bool FillStreamBuffer(SoundImpl& sound, ChannelState& ch, ALuint b);
    void Service();  // Reap and FeedStream over every busy channel
    bool OwnsSound(const SoundImpl* sound) const;
    void ReleaseSound(SoundImpl* sound);
    void CloseLocked(std::unique_lock<std::mutex>& lock);
};

// Coordinates for OpenAL: left-handed input has z negated.
inline void ToAl(const SystemImpl& s, const FMOD_VECTOR& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = s.rightHanded ? v.z : -v.z;
}

// And back.
inline FMOD_VECTOR FromAl(const SystemImpl& s, const float v[3]) {
    return FMOD_VECTOR{v[0], v[1], s.rightHanded ? v[2] : -v[2]};
}

bool Finite(const FMOD_VECTOR& v);

// The initialised system that holds sound, or null (under the lock).
SystemImpl* FindSoundOwner(const SoundImpl* sound);

}  // namespace fmodex
