// The system object of the sound library stand-in: the OpenAL device and
// context, the channels (one OpenAL source each), the feeder thread that keeps
// streams decoded while they play, the listener and the plays.
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <system_error>

#include "fmod_internal.h"

namespace fmodex {

// Opens an OpenAL device and context per system, gives every channel a source and a handle slot,
// and plays sounds on them. playSound picks a channel, copies the sound's defaults to its source
// and attaches or queues the data. Service, run by both the feeder thread and update, refills
// streams and ends finished plays, and EndPlay is the single way a channel becomes free. The lock
// guards all of this, and because the current context is shared by the process, MakeCurrent must
// come before OpenAL calls whenever the lock has been taken anew.
std::mutex& Lock() {
    static std::mutex* lock = new std::mutex;  // never destroyed: exit handlers may still lock it
    return *lock;
}

bool Finite(const FMOD_VECTOR& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

namespace {

// Below the 4096 slots of the handle table, so one system alone can always reserve its run.
constexpr int kMaxChannels = 4093;
// Short against a stream's queue: four buffers of 4096 frames last about 370 ms at 44.1 kHz, so a
// late wake-up or two does no harm.
constexpr auto kFeedPeriod = std::chrono::milliseconds(20);
// With the inverse clamped model and a rolloff of 1, a 3D sound is at full gain up to distance 1
// and at a quarter at distance 4.
constexpr float kMinDistance = 1.0f;
constexpr float kMaxDistance = 10000.0f;
constexpr float kSpeedOfSound = 340.0f;

SystemImpl* g_liveSystems = nullptr;  // initialised systems (under the lock)

SystemImpl* Impl(FMOD::System* s) {
    return static_cast<SystemImpl*>(s);
}

// At process exit every system still open is closed: its feeder thread stops,
// its sounds and sources go, and its context and device close, before OpenAL
// tears itself down (which complains of every device left open). The game
// never releases its system; it relies on this. The system objects stay, not
// initialised, for whatever the caller's own exit code still calls on them.
void CloseSystemsAtExit() {
    std::unique_lock<std::mutex> lock(Lock());
    while (g_liveSystems) g_liveSystems->CloseLocked(lock);
}

void FeederLoop(SystemImpl* s) {
    std::unique_lock<std::mutex> lock(Lock());
    while (!s->stopFeeder) {
        s->MakeCurrent();
        s->Service();
        // The wait gives up the lock, which lets callers in between passes. An early or spurious
        // wake only costs an extra pass, as the loop tests stopFeeder again.
        s->wake.wait_for(lock, kFeedPeriod);
    }
}

}  // namespace

// Compares addresses only and never reads through sound, so a pointer to a deleted sound can be
// looked up.
SystemImpl* FindSoundOwner(const SoundImpl* sound) {
    for (SystemImpl* s = g_liveSystems; s; s = s->nextLive)
        if (s->OwnsSound(sound)) return s;
    return nullptr;
}

void SystemImpl::MakeCurrent() {
    // Does nothing after a close, when context is null.
    if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
}

bool SystemImpl::OwnsSound(const SoundImpl* sound) const {
    return std::find(sounds.begin(), sounds.end(), sound) != sounds.end();
}

void SystemImpl::EndPlay(int c) {
    ChannelState& ch = channels[c];
    // A free channel keeps its generation, so ending it twice is harmless.
    if (!ch.sound) return;
    // The stop must come first: OpenAL refuses to change the buffer of a playing source.
    alSourceStop(ch.source);
    alSourcei(ch.source, AL_BUFFER, 0);  // also empties a stream's queue
    // The stream's claim is dropped only if it names this channel, and while ch.sound can still be
    // read.
    if (ch.sound->stream && ch.sound->streamChannel == c) ch.sound->streamChannel = -1;
    ch.sound = nullptr;
    ch.paused = false;
    ch.started = false;
    ch.streamEnded = false;
    NextGeneration(firstSlot + c);
}

bool SystemImpl::PlayIsOver(int c) {
    ChannelState& ch = channels[c];
    // A play begun paused has not been started, yet its source may still read AL_STOPPED from the
    // play before, so it must not be taken for finished.
    if (!ch.sound || !ch.started) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(ch.source, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) return false;
    // A stream stops also when the feeder fell behind; it is over only when the
    // decoder has nothing more to give.
    return !ch.sound->stream || ch.streamEnded;
}

bool SystemImpl::Reap(int c) {
    if (PlayIsOver(c)) EndPlay(c);
    return channels[c].sound == nullptr;
}

bool SystemImpl::FillStreamBuffer(SoundImpl& sound, ChannelState& ch, ALuint b) {
    const long want = kStreamFrames;
    const int fc = sound.fileChannels;
    // Room for the file's own channels, since any mix-down happens in place afterwards.
    sound.scratch.resize(static_cast<size_t>(want) * fc);
    long got = 0;
    bool rewoundEmpty = false;  // a rewind gave nothing: the file is empty, do not spin
    // Gathers short reads until the buffer is full, so a loop has no gap. A looping file of 1000
    // frames gives 1000 four times, with a rewind after each, and then 96, making 4096.
    while (got < want && !ch.streamEnded) {
        long n = sound.decoder->Read(sound.scratch.data() + got * fc, want - got);
        if (n > 0) {
            got += n;
            rewoundEmpty = false;
            // Tells playSound to rewind before the next play of this stream.
            sound.rewindNeeded = true;
            continue;
        }
        if (n == 0 && sound.loop && !rewoundEmpty && sound.decoder->Rewind()) {
            rewoundEmpty = true;
            continue;
        }
        // Reached at the end of a file that does not loop, on a decoding error, on a failed
        // rewind, or when a rewind yields nothing. Frames already gathered are still queued below.
        ch.streamEnded = true;
    }
    if (got == 0) return false;
    if (sound.channels == 1 && fc == 2) {
        // Mixing in place works because the write index i never passes the read index 2 * i.
        for (long i = 0; i < got; ++i) {
            int m = (sound.scratch[2 * i] + sound.scratch[2 * i + 1]) / 2;
            sound.scratch[i] = static_cast<int16_t>(m);
        }
    }
    alBufferData(b, sound.format, sound.scratch.data(), static_cast<ALsizei>(got * sound.channels * sizeof(int16_t)),
                 sound.rate);
    return alGetError() == AL_NO_ERROR;
}

void SystemImpl::FeedStream(int c) {
    ChannelState& ch = channels[c];
    // The caller must have checked that the channel is busy, as sound is dereferenced here.
    SoundImpl& sound = *ch.sound;
    ALint processed = 0;
    alGetSourcei(ch.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(ch.source, 1, &b);
        // A refilled buffer goes to the back of the queue, which keeps the playing order. One left
        // out still belongs to the sound, which holds its name in streamBuffers for the next play.
        if (!ch.streamEnded && FillStreamBuffer(sound, ch, b)) alSourceQueueBuffers(ch.source, 1, &b);
    }
    // A paused play may have its buffers refilled but must not be started here.
    if (!ch.started || ch.paused) return;
    ALint state = AL_STOPPED, queued = 0;
    alGetSourcei(ch.source, AL_SOURCE_STATE, &state);
    alGetSourcei(ch.source, AL_BUFFERS_QUEUED, &queued);
    // With an empty queue the source stays stopped, which is how PlayIsOver sees the end.
    if (state == AL_STOPPED && queued > 0) alSourcePlay(ch.source);  // ran dry: go on
}

void SystemImpl::Service() {
    for (int c = 0; c < static_cast<int>(channels.size()); ++c) {
        if (!channels[c].sound) continue;
        // Feeding comes first, so a stopped stream found here to have no more frames is ended in
        // the same pass.
        if (channels[c].sound->stream) FeedStream(c);
        Reap(c);
    }
}

void SystemImpl::ReleaseSound(SoundImpl* sound) {
    // A sound loaded whole can be on several channels, so all are searched. The plays must end
    // first, because OpenAL will not delete a buffer that a source still uses.
    for (int c = 0; c < static_cast<int>(channels.size()); ++c)
        if (channels[c].sound == sound) EndPlay(c);
    if (sound->buffer) alDeleteBuffers(1, &sound->buffer);
    if (sound->stream) alDeleteBuffers(kStreamBuffers, sound->streamBuffers);
    alGetError();
    sounds.erase(std::remove(sounds.begin(), sounds.end(), sound), sounds.end());
    delete sound;
}

void SystemImpl::CloseLocked(std::unique_lock<std::mutex>& lock) {
    if (!initialised) return;
    stopFeeder = true;
    wake.notify_all();
    if (feeder.joinable()) {
        // The feeder needs the lock to wake and see stopFeeder, so joining while holding it would
        // deadlock.
        std::thread t = std::move(feeder);
        lock.unlock();
        t.join();
        lock.lock();
    }
    // Another system may have made its context current while the lock was free.
    MakeCurrent();
    while (!sounds.empty()) ReleaseSound(sounds.back());
    for (ChannelState& ch : channels) alDeleteSources(1, &ch.source);
    // Uses firstSlot and the channel count, so it has to run before both are reset below.
    FreeSlots(firstSlot, static_cast<int>(channels.size()));
    channels.clear();
    firstSlot = -1;
    // OpenAL does not destroy a context that is current, and the device may close only once its
    // context is gone.
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    context = nullptr;
    device = nullptr;
    // Walks the links rather than the systems, so removing the first one needs no special case.
    for (SystemImpl** p = &g_liveSystems; *p; p = &(*p)->nextLive) {
        if (*p == this) {
            *p = nextLive;
            break;
        }
    }
    nextLive = nullptr;
    initialised = false;
}

}  // namespace fmodex

using fmodex::ChannelState;
using fmodex::Lock;
using fmodex::SoundImpl;
using fmodex::SystemImpl;

// Only allocates the object; the device, the channels and the thread come with init.
FMOD_RESULT FMOD_System_Create(FMOD::System** system) {
    if (!system) return FMOD_ERR_INVALID_PARAM;
    *system = new (std::nothrow) SystemImpl;
    return *system ? FMOD_OK : FMOD_ERR_MEMORY;
}

namespace FMOD {

FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata) {
    SystemImpl* s = fmodex::Impl(this);
    std::unique_lock<std::mutex> lock(Lock());
    if (s->initialised) return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > fmodex::kMaxChannels || extradriverdata ||
        (flags & ~FMOD_INIT_3D_RIGHTHANDED) != 0)
        return FMOD_ERR_INVALID_PARAM;

    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return FMOD_ERR_OUTPUT_INIT;
    // Ask for a source per channel (OpenAL Soft gives 256 unless asked).
    const ALCint attributes[] = {ALC_MONO_SOURCES, maxchannels, ALC_STEREO_SOURCES, 0, 0};
    // The attribute list is pairs closed by a zero: the first 0 is the number of stereo sources,
    // the second ends the list.
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        return FMOD_ERR_OUTPUT_INIT;
    }
    alcMakeContextCurrent(context);
    alGetError();
    std::vector<ChannelState> channels;
    channels.reserve(maxchannels);
    for (int i = 0; i < maxchannels; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        // Running out of sources is no failure: if 1000 are asked for and 256 can be made, the
        // system has 256 channels.
        if (alGetError() != AL_NO_ERROR) break;
        channels.emplace_back();
        channels.back().source = source;
    }
    int firstSlot = channels.empty() ? -1 : fmodex::ReserveSlots(s, static_cast<int>(channels.size()));
    if (firstSlot < 0) {
        for (ChannelState& ch : channels) alDeleteSources(1, &ch.source);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        // Tells apart the two ways to get -1: no source at all, or no free run of handle slots.
        return channels.empty() ? FMOD_ERR_OUTPUT_INIT : FMOD_ERR_MEMORY;
    }

    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(1.0f);
    alSpeedOfSound(fmodex::kSpeedOfSound);
    s->device = device;
    s->context = context;
    s->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    // Has to be set before the listener is placed, because ToAl reads it.
    s->rightHanded = (flags & FMOD_INIT_3D_RIGHTHANDED) != 0;
    s->channels = std::move(channels);
    s->firstSlot = firstSlot;
    s->nextChannel = 0;
    s->initialised = true;
    // Still true from an earlier close when a system is initialised again; the new feeder would
    // leave at once.
    s->stopFeeder = false;
    s->nextLive = fmodex::g_liveSystems;
    fmodex::g_liveSystems = s;
    // The listener: at the origin, facing forward (+z in the caller's
    // coordinates), +y up.
    const FMOD_VECTOR zero{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    float f[3], u[3], p[3];
    // For left-handed callers (0, 0, 1) becomes (0, 0, -1), the way an OpenAL listener faces by
    // default.
    fmodex::ToAl(*s, forward, f);
    fmodex::ToAl(*s, up, u);
    fmodex::ToAl(*s, zero, p);
    const float orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_VELOCITY, p);
    alGetError();

    static std::once_flag exitHandler;
    // Exit handlers run in reverse order of registration, so this one, registered after a device
    // was opened, runs before those registered earlier.
    std::call_once(exitHandler, [] { std::atexit(fmodex::CloseSystemsAtExit); });
    try {
        // The new thread waits at the lock until init returns, so it finds the system complete.
        s->feeder = std::thread(fmodex::FeederLoop, s);
    } catch (const std::system_error&) {
        s->CloseLocked(lock);  // no thread to feed the streams: give the device back
        return FMOD_ERR_MEMORY;
    }
    return FMOD_OK;
}

FMOD_RESULT System::close() {
    std::unique_lock<std::mutex> lock(Lock());
    fmodex::Impl(this)->CloseLocked(lock);
    return FMOD_OK;
}

FMOD_RESULT System::release() {
    SystemImpl* s = fmodex::Impl(this);
    {
        std::unique_lock<std::mutex> lock(Lock());
        s->CloseLocked(lock);
    }
    // The feeder and the list of live systems both point at the object, so it may go only after
    // CloseLocked has ended the one and left the other.
    delete s;
    return FMOD_OK;
}

FMOD_RESULT System::update() {
    SystemImpl* s = fmodex::Impl(this);
    std::lock_guard<std::mutex> hold(Lock());
    if (!s->initialised) return FMOD_ERR_UNINITIALIZED;
    s->MakeCurrent();
    // The same work as a feeder pass, so streams keep playing even if the caller seldom gets here.
    s->Service();
    return FMOD_OK;
}

FMOD_RESULT System::get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward,
                                            FMOD_VECTOR* up) {
    SystemImpl* s = fmodex::Impl(this);
    std::lock_guard<std::mutex> hold(Lock());
    if (!s->initialised) return FMOD_ERR_UNINITIALIZED;
    if (listener != 0) return FMOD_ERR_INVALID_PARAM;
    s->MakeCurrent();
    float a[3], orientation[6];
    if (pos) {
        alGetListenerfv(AL_POSITION, a);
        *pos = fmodex::FromAl(*s, a);
    }
    if (vel) {
        alGetListenerfv(AL_VELOCITY, a);
        *vel = fmodex::FromAl(*s, a);
    }
    alGetListenerfv(AL_ORIENTATION, orientation);
    if (forward) *forward = fmodex::FromAl(*s, orientation);
    // OpenAL gives the orientation as six floats, forward in the first three and up in the last
    // three.
    if (up) *up = fmodex::FromAl(*s, orientation + 3);
    return alGetError() == AL_NO_ERROR ? FMOD_OK : FMOD_ERR_INTERNAL;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up) {
    SystemImpl* s = fmodex::Impl(this);
    std::lock_guard<std::mutex> hold(Lock());
    if (!s->initialised) return FMOD_ERR_UNINITIALIZED;
    if (listener != 0) return FMOD_ERR_INVALID_PARAM;
    for (const FMOD_VECTOR* v : {pos, vel, forward, up})
        if (v && !fmodex::Finite(*v)) return FMOD_ERR_INVALID_PARAM;
    // OpenAL sets forward and up in one call, so one without the other is refused.
    if ((forward == nullptr) != (up == nullptr)) return FMOD_ERR_INVALID_PARAM;
    if (forward) {
        auto length = [](const FMOD_VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
        if (length(*forward) < 1e-6f || length(*up) < 1e-6f) return FMOD_ERR_INVALID_PARAM;
    }
    s->MakeCurrent();
    float a[3], b[3];
    if (pos) {
        fmodex::ToAl(*s, *pos, a);
        alListenerfv(AL_POSITION, a);
    }
    if (vel) {
        fmodex::ToAl(*s, *vel, a);
        alListenerfv(AL_VELOCITY, a);
    }
    if (forward) {
        fmodex::ToAl(*s, *forward, a);
        fmodex::ToAl(*s, *up, b);
        const float orientation[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
        alListenerfv(AL_ORIENTATION, orientation);
    }
    return alGetError() == AL_NO_ERROR ? FMOD_OK : FMOD_ERR_INTERNAL;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel) {
    SystemImpl* s = fmodex::Impl(this);
    std::lock_guard<std::mutex> hold(Lock());
    // Read before the next line clears it, since the same variable carries the old handle in and
    // the new one out.
    Channel* reuse = (channel && channelid == FMOD_CHANNEL_REUSE) ? *channel : nullptr;
    if (channel) *channel = nullptr;
    if (!s->initialised) return FMOD_ERR_UNINITIALIZED;
    if (!sound || (channelid == FMOD_CHANNEL_REUSE && !channel)) return FMOD_ERR_INVALID_PARAM;
    SoundImpl* snd = static_cast<SoundImpl*>(sound);
    if (!s->OwnsSound(snd)) return FMOD_ERR_INVALID_HANDLE;
    const int count = static_cast<int>(s->channels.size());
    s->MakeCurrent();

    int c = -1;
    if (channelid >= 0) {
        if (channelid >= count) return FMOD_ERR_INVALID_PARAM;
        c = channelid;
    } else if (channelid == FMOD_CHANNEL_REUSE && reuse) {
        SystemImpl* owner = nullptr;
        ChannelState* named = fmodex::ResolveHandle(reuse, &owner);
        // A handle that has ended or belongs to another system is no error: c stays -1 and a
        // channel is searched for as usual.
        if (named && owner == s) c = static_cast<int>(named - s->channels.data());
    } else if (channelid != FMOD_CHANNEL_FREE && channelid != FMOD_CHANNEL_REUSE) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (c < 0) {
        // A free channel, searched round the ring from after the last one taken.
        for (int i = 0; i < count && c < 0; ++i) {
            // With 32 channels and nextChannel at 30, the order is 30, 31, 0, 1 and so on.
            int k = (s->nextChannel + i) % count;
            if (s->Reap(k)) c = k;
        }
        if (c < 0) {
            // None free: take the least important play (the highest priority value),
            // the oldest among equals, unless it matters more than this sound.
            int victim = 0;
            for (int k = 1; k < count; ++k) {
                const ChannelState &a = s->channels[k], &v = s->channels[victim];
                // For priorities 128, 200 and 200 with orders 7, 9 and 4, the third is taken: as
                // unimportant as the second, but older.
                if (a.priority > v.priority || (a.priority == v.priority && a.order < v.order)) victim = k;
            }
            // Equal priority is enough to take the channel; a victim at 100 is kept against a new
            // sound at 128.
            if (s->channels[victim].priority < snd->defaultPriority) return FMOD_ERR_CHANNEL_ALLOC;
            c = victim;
        }
        s->nextChannel = (c + 1) % count;
    }
    s->EndPlay(c);
    // A stream plays on one channel at a time: take it from the one it is on.
    if (snd->stream && snd->streamChannel >= 0) s->EndPlay(snd->streamChannel);

    ChannelState& ch = s->channels[c];
    const ALuint src = ch.source;
    alGetError();
    // A looping stream must not loop its source, as OpenAL would then repeat the queue and never
    // report a buffer as processed. FillStreamBuffer rewinds the decoder instead.
    alSourcei(src, AL_LOOPING, (!snd->stream && snd->loop) ? AL_TRUE : AL_FALSE);
    alSourcef(src, AL_GAIN, snd->defaultVolume);
    // A default of 22050 on a file of 44100 gives a pitch of 0.5, half speed and an octave down.
    alSourcef(src, AL_PITCH, std::clamp(snd->defaultFrequency / static_cast<float>(snd->rate), 1.0f / 256, 255.0f));
    alSource3f(src, AL_VELOCITY, 0, 0, 0);
    if (snd->is3D) {
        alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcef(src, AL_REFERENCE_DISTANCE, fmodex::kMinDistance);
        alSourcef(src, AL_MAX_DISTANCE, fmodex::kMaxDistance);
        alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
        alSource3f(src, AL_POSITION, 0, 0, 0);
    } else {
        // 2D: at the listener, panned; stereo goes straight to the speakers.
        float pan = snd->defaultPan;
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
        // Keeps the source at distance 1 whatever the pan: 0.6 gives (0.6, 0, -0.8).
        alSource3f(src, AL_POSITION, pan, 0, -std::sqrt(std::max(0.0f, 1.0f - pan * pan)));
    }
    if (s->directChannels) alSourcei(src, AL_DIRECT_CHANNELS_SOFT, snd->is3D ? AL_FALSE : AL_TRUE);

    ch.sound = snd;
    ch.paused = paused;
    ch.started = false;
    ch.streamEnded = false;
    ch.priority = snd->defaultPriority;
    ch.order = ++s->playCount;
    if (snd->stream) {
        // A stream not yet read skips the rewind, so a file that cannot seek can still play once.
        if (snd->rewindNeeded && !snd->decoder->Rewind()) {
            s->EndPlay(c);
            return FMOD_ERR_FILE_BAD;
        }
        snd->rewindNeeded = false;
        snd->streamChannel = c;
        // Filled even for a paused play, so that unpausing starts at once. A file of 5000 frames
        // without loop takes two buffers, 4096 and 904 frames, and the other two stay out of the
        // queue.
        for (ALuint b : snd->streamBuffers)
            if (!ch.streamEnded && s->FillStreamBuffer(*snd, ch, b)) alSourceQueueBuffers(src, 1, &b);
    } else {
        alSourcei(src, AL_BUFFER, static_cast<ALint>(snd->buffer));
    }
    if (!paused) {
        alSourcePlay(src);
        ch.started = true;
    }
    if (alGetError() != AL_NO_ERROR) {
        s->EndPlay(c);
        return FMOD_ERR_INTERNAL;
    }
    // Made only after EndPlay has moved the slot on, so it carries the new play's generation.
    if (channel) *channel = fmodex::HandleOf(s->firstSlot + c);
    return FMOD_OK;
}

}  // namespace FMOD
