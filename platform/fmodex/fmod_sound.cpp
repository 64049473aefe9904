// Sounds of the sound library stand-in: made from a file, loaded whole into one
// OpenAL buffer or kept open as a stream with its own queue of buffers.
#include <algorithm>
#include <cmath>
#include <new>

#include "fmod_internal.h"

using fmodex::Lock;
using fmodex::SoundImpl;
using fmodex::SystemImpl;

namespace {

// Makes sounds from files and answers the calls on them. createSound opens a decoder, then either
// keeps it in the sound with a set of stream buffers or has LoadWhole drain it into one OpenAL
// buffer, and last enters the sound in its system's list. That list decides whether a sound is
// valid: release, getDefaults and setDefaults go through OwnerOf before they read or change a
// field. The defaults stored here take effect when playSound copies them to a channel.
constexpr FMOD_MODE kKnownModes = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_CREATESTREAM;
constexpr long kLoadChunkFrames = 16384;

ALenum FormatOf(int channels) {
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// Decodes the whole file into one buffer, mixed down to mono for a 3D sound.
FMOD_RESULT LoadWhole(SoundImpl& sound, fmodex::Decoder& decoder) {
    const int fc = decoder.channels;
    std::vector<int16_t> pcm;
    try {
        // Sized by the file's channels, not the sound's, because the mix-down happens after
        // reading: 16384 stereo frames need 32768 samples.
        std::vector<int16_t> chunk(static_cast<size_t>(kLoadChunkFrames) * fc);
        for (;;) {
            long n = decoder.Read(chunk.data(), kLoadChunkFrames);
            if (n < 0) return FMOD_ERR_FILE_BAD;
            if (n == 0) break;
            if (sound.channels == 1 && fc == 2) {
                // The sum is an int, so two samples of 32767 add up to 65534 and halve to 32767
                // without overflow.
                for (long i = 0; i < n; ++i) pcm.push_back(static_cast<int16_t>((chunk[2 * i] + chunk[2 * i + 1]) / 2));
            } else {
                pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n * fc);
            }
            // The limit applies to the samples kept, after any mix-down, and is tested per chunk,
            // so pcm passes it by one chunk at most. It also keeps the byte count within ALsizei.
            if (pcm.size() * sizeof(int16_t) > fmodex::kMaxSampleBytes) return FMOD_ERR_MEMORY;
        }
    } catch (const std::bad_alloc&) {
        return FMOD_ERR_MEMORY;
    }
    if (pcm.empty()) return FMOD_ERR_FILE_BAD;
    alGenBuffers(1, &sound.buffer);
    if (alGetError() != AL_NO_ERROR) {
        // Zero tells createSound that there is no buffer to delete. When alBufferData fails
        // instead, the name stays set and createSound deletes it.
        sound.buffer = 0;
        return FMOD_ERR_MEMORY;
    }
    alBufferData(sound.buffer, sound.format, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 sound.rate);
    return alGetError() == AL_NO_ERROR ? FMOD_OK : FMOD_ERR_MEMORY;
}

}  // namespace

namespace FMOD {

FMOD_RESULT System::createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound) {
    if (sound) *sound = nullptr;
    if (!name || !sound || exinfo || (mode & ~kKnownModes) != 0) return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = static_cast<SystemImpl*>(this);
    {
        std::lock_guard<std::mutex> hold(Lock());
        if (!s->initialised) return FMOD_ERR_UNINITIALIZED;
    }
    // The file is opened and, for a sound loaded whole, decoded outside the lock
    // so that a long load does not hold up the streams.
    std::unique_ptr<fmodex::Decoder> decoder;
    FMOD_RESULT r = fmodex::OpenDecoder(name, &decoder);
    if (r != FMOD_OK) return r;
    SoundImpl* snd = new (std::nothrow) SoundImpl;
    if (!snd) return FMOD_ERR_MEMORY;
    snd->system = s;
    snd->is3D = (mode & FMOD_3D) != 0;
    snd->loop = (mode & FMOD_LOOP_NORMAL) != 0;
    snd->stream = (mode & FMOD_CREATESTREAM) != 0;
    snd->fileChannels = decoder->channels;
    // OpenAL places only mono buffers in space, so a 3D sound is always handed over as mono.
    snd->channels = snd->is3D ? 1 : decoder->channels;
    snd->rate = decoder->rate;
    snd->format = FormatOf(snd->channels);
    snd->defaultFrequency = static_cast<float>(decoder->rate);

    std::lock_guard<std::mutex> hold(Lock());
    // Asked again because the lock was free while the file was opened, and the system may have
    // been closed meanwhile.
    if (!s->initialised) {
        delete snd;
        return FMOD_ERR_UNINITIALIZED;
    }
    s->MakeCurrent();
    // Drops any older error, so that the checks below see only what this call caused.
    alGetError();
    if (snd->stream) {
        alGenBuffers(fmodex::kStreamBuffers, snd->streamBuffers);
        if (alGetError() != AL_NO_ERROR) {
            delete snd;
            return FMOD_ERR_MEMORY;
        }
        snd->decoder = std::move(decoder);
    } else {
        r = LoadWhole(*snd, *decoder);
        if (r != FMOD_OK) {
            if (snd->buffer) alDeleteBuffers(1, &snd->buffer);
            alGetError();
            delete snd;
            return r;
        }
    }
    try {
        // From here the system owns the sound: ReleaseSound deletes it, at the latest when the
        // system closes.
        s->sounds.push_back(snd);
    } catch (const std::bad_alloc&) {
        if (snd->buffer) alDeleteBuffers(1, &snd->buffer);
        if (snd->stream) alDeleteBuffers(fmodex::kStreamBuffers, snd->streamBuffers);
        delete snd;
        return FMOD_ERR_MEMORY;
    }
    *sound = snd;
    return FMOD_OK;
}

// A sound's calls look the sound up among the live systems' sounds before
// touching it, so a sound that a closed system released is refused.
namespace {
SystemImpl* OwnerOf(Sound* sound) {
    return fmodex::FindSoundOwner(static_cast<SoundImpl*>(sound));
}
}  // namespace

FMOD_RESULT Sound::release() {
    std::lock_guard<std::mutex> hold(Lock());
    SystemImpl* s = OwnerOf(this);
    if (!s) return FMOD_ERR_INVALID_HANDLE;
    s->MakeCurrent();
    // This deletes the object, so nothing after it may touch a member.
    s->ReleaseSound(static_cast<SoundImpl*>(this));
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority) {
    std::lock_guard<std::mutex> hold(Lock());
    SoundImpl* snd = static_cast<SoundImpl*>(this);
    if (!OwnerOf(this)) return FMOD_ERR_INVALID_HANDLE;
    if (frequency) *frequency = snd->defaultFrequency;
    if (volume) *volume = snd->defaultVolume;
    if (pan) *pan = snd->defaultPan;
    if (priority) *priority = snd->defaultPriority;
    return FMOD_OK;
}

FMOD_RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority) {
    // Written as a negation so that a NaN frequency fails too. An infinite volume or pan passes
    // and is clamped below.
    if (!(frequency > 0.0f) || !std::isfinite(frequency) || std::isnan(volume) || std::isnan(pan) || priority < 0 ||
        priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> hold(Lock());
    SoundImpl* snd = static_cast<SoundImpl*>(this);
    if (!OwnerOf(this)) return FMOD_ERR_INVALID_HANDLE;
    // Plays already running keep their values, since playSound copied these to the source and
    // channel when they began.
    snd->defaultFrequency = frequency;
    snd->defaultVolume = std::clamp(volume, 0.0f, 1.0f);
    snd->defaultPan = std::clamp(pan, -1.0f, 1.0f);
    snd->defaultPriority = priority;
    return FMOD_OK;
}

}  // namespace FMOD
