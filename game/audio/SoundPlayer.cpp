// A player makes a sound from a file for each play and owns it until that
// play is replaced or has ended.
#include <fmod.hpp>

#include <algorithm>

#include "game/audio/SoundLayer.h"

namespace {

SoundPlayer* g_players = nullptr;  // every live player, for SoundSystem::Shutdown

}  // namespace

SoundPlayer::SoundPlayer() {
    next_ = g_players;
    if (g_players) g_players->prev_ = this;
    g_players = this;
}

SoundPlayer::~SoundPlayer() {
    Release();  // also what a failed last play left behind, not only when loaded
    if (prev_)
        prev_->next_ = next_;
    else
        g_players = next_;
    if (next_) next_->prev_ = prev_;
}

void SoundSystem::Shutdown() {
    for (SoundPlayer* p = g_players; p; p = p->next_) p->Release();
    if (system) system->release();
    system = nullptr;
    initialised = false;
}

bool SoundPlayer::ReleaseHeld(size_t index) {
    FMOD::Sound* s = held_[index].sound;
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
    if (sound == s) sound = held_.empty() ? nullptr : held_.back().sound;
    return s->release() == FMOD_OK;
}

void SoundPlayer::ReapEndedPlays() {
    for (size_t i = held_.size(); i-- > 0;) {
        bool playing = false;
        held_[i].channel->isPlaying(&playing);
        if (!playing) ReleaseHeld(i);
    }
}

int32_t SoundPlayer::Play(FMOD::Channel** channel, const char* file, bool is3D, bool stream, bool loop, bool start,
                          const float* positionAndVelocity) {
    SoundSystem* system = SoundSystem::Instance();
    if (!system) return kSoundNoSystem;
    if (!system->initialised) return kSoundNotInitialised;
    ReapEndedPlays();

    FMOD_MODE mode = is3D ? FMOD_3D : FMOD_DEFAULT;
    if (stream) mode |= FMOD_CREATESTREAM;
    if (loop) mode |= FMOD_LOOP_NORMAL;
    FMOD::Sound* made = nullptr;
    FMOD_RESULT r = file ? system->system->createSound(file, mode, nullptr, &made) : FMOD_ERR_INVALID_PARAM;
    if (r == FMOD_OK) {
        // Every sound starts at the master volume; frequency, pan and priority
        // stay as the file gave them. A sound whose defaults cannot be read keeps
        // them all.
        float frequency = 0.0f, pan = 0.0f;
        int priority = 0;
        if (made->getDefaults(&frequency, nullptr, &pan, &priority) == FMOD_OK)
            r = made->setDefaults(frequency, system->masterVolume, pan, priority);
        if (r != FMOD_OK) made->release();
    }
    if (r != FMOD_OK) {
        loaded = false;
        lastLibraryResult = r;
        return kSoundLibraryError;
    }

    // A 3D play starts paused and is placed before it is let go: a short sound
    // started at once can run out before its position is set (the thread may
    // be held up longer than the sound lasts), which would end its handle and
    // fail a play that was heard. Paused, it cannot end, and it is heard where
    // it was placed from its first sample.
    FMOD::Channel* played = channel ? *channel : nullptr;
    r = system->system->playSound(channel ? FMOD_CHANNEL_REUSE : FMOD_CHANNEL_FREE, made, is3D || !start, &played);
    if (r == FMOD_OK && is3D) {
        static const float kZero[6] = {0, 0, 0, 0, 0, 0};
        const float* pv = positionAndVelocity ? positionAndVelocity : kZero;
        const FMOD_VECTOR position{pv[0], pv[1], pv[2]}, velocity{pv[3], pv[4], pv[5]};
        r = played->set3DAttributes(&position, &velocity);
        if (start) {
            // Let go even when it could not be placed, as a play started at once is.
            const FMOD_RESULT resumed = played->setPaused(false);
            if (r == FMOD_OK) r = resumed;
        }
    }
    if (channel) {
        *channel = played;
        // The sound this variable played before is done with: its channel now
        // plays the new sound, or the variable names no channel any more.
        for (size_t i = held_.size(); i-- > 0;)
            if (held_[i].variable == channel) ReleaseHeld(i);
    }
    if (played) {
        held_.push_back(Held{channel, played, made});
        sound = made;
    } else {
        made->release();
    }
    loaded = r == FMOD_OK;
    lastLibraryResult = r;
    return loaded ? kSoundOk : kSoundLibraryError;
}

int32_t SoundPlayer::Play3D(FMOD::Channel** channel, const char* file, bool stream, bool loop, bool start,
                            float unusedVolume, const float* positionAndVelocity) {
    return Play(channel, file, true, stream, loop, start, positionAndVelocity);
}

int32_t SoundPlayer::Play2D(FMOD::Channel** channel, const char* file, bool stream, bool loop, bool start) {
    return Play(channel, file, false, stream, loop, start, nullptr);
}

int32_t SoundPlayer::SetPosition(FMOD::Channel* channel, Vec3 position, Vec3 velocity) {
    if (!channel) return kSoundLibraryError;
    const FMOD_VECTOR p{position.x, position.y, position.z}, v{velocity.x, velocity.y, velocity.z};
    return channel->set3DAttributes(&p, &v) == FMOD_OK ? kSoundOk : kSoundLibraryError;
}

int32_t SoundPlayer::Resume(FMOD::Channel* channel) {
    if (!channel) return kSoundLibraryError;
    return channel->setPaused(false) == FMOD_OK ? kSoundOk : kSoundLibraryError;
}

int32_t SoundPlayer::Stop(FMOD::Channel* channel) {
    if (!channel) return kSoundLibraryError;
    return channel->stop() == FMOD_OK ? kSoundOk : kSoundLibraryError;
}

int32_t SoundPlayer::SetVolume(FMOD::Channel* channel, float volume) {
    if (!channel) return kSoundLibraryError;
    return channel->setVolume(volume) == FMOD_OK ? kSoundOk : kSoundLibraryError;
}

int32_t SoundPlayer::Release() {
    bool ok = true;
    while (!held_.empty()) ok = ReleaseHeld(held_.size() - 1) && ok;
    sound = nullptr;
    loaded = false;
    return ok ? kSoundOk : kSoundLibraryError;
}

void SoundPlayer::ReleaseIfLoaded() {
    if (loaded) Release();
}
