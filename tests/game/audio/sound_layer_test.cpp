// The sound layer on OpenAL's null device: its result codes, channel
// variables, the music functions and the cost of repeated plays.
#include <fmod.hpp>
#include <fmod_errors.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include "game/audio/SoundLayer.h"
#include "game/config/Settings.h"
#include "game/play/HeroTick.h"
#include "game/play/PlayState.h"
#include "platform/fmodex/audio_fixtures.h"

// Set: nothrow allocations fail (refusing_new.cpp), for the sound system that
// cannot be allocated.
extern bool g_refuseNothrowNew;

namespace {

using audiotest::TempDir;
using audiotest::Tone;

// The sanitizers' allocators hold freed memory back (and add their own), so
// resident memory says nothing there; the held sounds and open files still
// count.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFreedMemoryIsHeldBack = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kFreedMemoryIsHeldBack = true;
#else
constexpr bool kFreedMemoryIsHeldBack = false;
#endif
#else
constexpr bool kFreedMemoryIsHeldBack = false;
#endif

// The library's own result of the effects player's last play, for the message
// of a play that failed.
std::string Library() {
    const int r = EffectsPlayer.lastLibraryResult;
    return std::string("; the library said ") + std::to_string(r) + " (" +
           FMOD_ErrorString(static_cast<FMOD_RESULT>(r)) + ")";
}

bool Playing(FMOD::Channel* ch) {
    bool playing = false;
    return ch && ch->isPlaying(&playing) == FMOD_OK && playing;
}

class SoundLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tone tone;
        tone.seconds = 0.3;
        ASSERT_TRUE(audiotest::WriteWav(effect_, tone));
        tone.seconds = 1.0;
        tone.amplitude = {0.4, 0.4};
        ASSERT_TRUE(audiotest::WriteMp3(music_, tone));
        ASSERT_TRUE(audiotest::WriteText(notSound_, "plain text"));
    }
    void TearDown() override {
        SoundSystem::Instance()->Shutdown();
        GameSoundSystem = nullptr;
        MusicChannel = nullptr;
    }
    void Start() {
        ASSERT_EQ(SoundSystem::Instance()->Init(false), kSoundOk);
        GameSoundSystem = SoundSystem::Instance();
    }

    TempDir dir_;
    std::string effect_ = dir_.File("effect.wav");
    std::string music_ = dir_.File("music.mp3");
    std::string notSound_ = dir_.File("notes.txt");
    std::string missing_ = dir_.File("missing.wav");
    float zero_[6] = {0, 0, 0, 0, 0, 0};
};

// The layer's results and the calls that give them, in the order of a run.
// 101 (the library's system does not start) is shown with no device, in
// sound_layer_nodevice_test; 4 (no sound system) below.
TEST_F(SoundLayerTest, ResultCodes) {
    SoundSystem* system = SoundSystem::Instance();
    ASSERT_NE(system, nullptr);
    SoundPlayer player;
    FMOD::Channel *effect = nullptr, *flat = nullptr, *stale = nullptr;
    const Vec3 o{0, 0, 0}, fwd{0, 0, 1}, up{0, 1, 0}, nan{std::numeric_limits<float>::quiet_NaN(), 0, 0};
    struct Step {
        const char* call;
        std::function<int32_t()> run;
        int32_t expected;
    };
    const Step steps[] = {
        {"Play3D before Init", [&] { return player.Play3D(&effect, effect_.c_str(), true, false, true, 1.0f, zero_); },
         3},
        {"Play2D before Init", [&] { return player.Play2D(&effect, effect_.c_str(), true, false, true); }, 3},
        {"UpdateListener before Init", [&] { return system->UpdateListener(o, o, fwd, up); }, 3},
        {"ResetListener with no sound system stored", [&] { return ResetListener(); }, 4},
        {"Init(false)", [&] { return system->Init(false); }, 0},
        {"Init(false) again", [&] { return system->Init(false); }, -1},
        {"Play3D of an effect", [&] { return player.Play3D(&effect, effect_.c_str(), true, true, true, 1.0f, zero_); },
         0},
        {"Play2D of an effect, paused", [&] { return player.Play2D(&flat, effect_.c_str(), false, true, false); }, 0},
        {"Play3D of a missing file",
         [&] { return player.Play3D(&effect, missing_.c_str(), true, false, true, 1.0f, zero_); }, 2},
        {"Play2D of a file that is no sound",
         [&] { return player.Play2D(&flat, notSound_.c_str(), false, false, true); }, 2},
        {"Play2D of a null file name", [&] { return player.Play2D(&flat, nullptr, false, false, true); }, 2},
        {"UpdateListener", [&] { return system->UpdateListener(o, o, fwd, up); }, 0},
        {"UpdateListener at a NaN position", [&] { return system->UpdateListener(nan, o, fwd, up); }, 2},
        {"ResetListener",
         [&] {
             GameSoundSystem = system;
             return ResetListener();
         },
         0},
        {"SetPosition of a 3D channel",
         [&] {
             return player.SetPosition(effect, Vec3{1, 2, 3}, o);
         },
         0},
        {"SetPosition of a 2D channel",
         [&] {
             return player.SetPosition(flat, Vec3{1, 2, 3}, o);
         },
         2},
        {"SetVolume", [&] { return player.SetVolume(flat, 0.5f); }, 0},
        {"Resume", [&] { return player.Resume(flat); }, 0},
        {"Stop",
         [&] {
             stale = flat;
             return player.Stop(flat);
         },
         0},
        {"SetPosition, null handle", [&] { return player.SetPosition(nullptr, o, o); }, 2},
        {"Resume, null handle", [&] { return player.Resume(nullptr); }, 2},
        {"Stop, null handle", [&] { return player.Stop(nullptr); }, 2},
        {"SetVolume, null handle", [&] { return player.SetVolume(nullptr, 1.0f); }, 2},
        {"Resume, stopped handle", [&] { return player.Resume(stale); }, 2},
        {"Stop, stopped handle", [&] { return player.Stop(stale); }, 2},
        {"SetVolume, stopped handle", [&] { return player.SetVolume(stale, 1.0f); }, 2},
        {"SetPosition, stopped handle", [&] { return EffectsPlayer.SetPosition(stale, o, o); }, 2},
        {"Release", [&] { return player.Release(); }, 0},
        {"Release again", [&] { return player.Release(); }, 0},
        {"Release of a player that never played", [&] { return EffectsPlayer.Release(); }, 0},
    };
    for (const Step& s : steps) EXPECT_EQ(s.run(), s.expected) << s.call;
}

TEST_F(SoundLayerTest, NoSoundSystemWhenItCannotBeAllocated) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no sound system made yet
    EXPECT_EXIT(
        {
            g_refuseNothrowNew = true;
            SoundSystem* none = SoundSystem::Instance();
            FMOD::Channel* ch = nullptr;
            int32_t play = EffectsPlayer.Play3D(&ch, effect_.c_str(), true, false, true, 1.0f, zero_);
            int32_t music = MusicPlayer.Play2D(&MusicChannel, music_.c_str(), true, true, false);
            g_refuseNothrowNew = false;
            SoundSystem* later = SoundSystem::Instance();
            std::exit(none == nullptr && play == kSoundNoSystem && music == kSoundNoSystem && later != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The game's quit paths end the process with the music and effects still
// playing and without releasing the sound system. The library still closes
// its OpenAL device, which would otherwise say so on standard error as the
// process ends.
TEST_F(SoundLayerTest, ProcessEndsCleanlyWhileMusicPlays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (SoundSystem::Instance()->Init(false) != kSoundOk) std::exit(2);
            PlayLevelMusic(music_.c_str());
            FMOD::Channel* ch = nullptr;
            EffectsPlayer.Play3D(&ch, effect_.c_str(), true, false, true, 1.0f, zero_);
            if (!Playing(MusicChannel) || !Playing(ch)) std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("not closed")));
}

TEST_F(SoundLayerTest, FailedPlaysLeaveTheChannelVariableAlone) {
    FMOD::Channel* const sentinel = reinterpret_cast<FMOD::Channel*>(&dir_);  // never called through
    FMOD::Channel* ch = sentinel;
    EXPECT_EQ(EffectsPlayer.Play3D(&ch, effect_.c_str(), true, false, true, 1.0f, zero_), kSoundNotInitialised);
    EXPECT_EQ(ch, sentinel);
    Start();
    for (const std::string& file : {missing_, notSound_}) {
        EXPECT_EQ(EffectsPlayer.Play3D(&ch, file.c_str(), true, false, true, 1.0f, zero_), kSoundLibraryError);
        EXPECT_EQ(ch, sentinel);
    }
    EXPECT_EQ(EffectsPlayer.HeldSounds(), 0u);
    EXPECT_FALSE(EffectsPlayer.loaded);
}

TEST_F(SoundLayerTest, ASecondPlayOnAVariableReplacesTheFirst) {
    Start();
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(EffectsPlayer.Play3D(&ch, effect_.c_str(), true, false, true, 1.0f, zero_), kSoundOk);
    FMOD::Channel* first = ch;
    EXPECT_TRUE(Playing(first));
    EXPECT_TRUE(EffectsPlayer.loaded);
    ASSERT_EQ(EffectsPlayer.Play3D(&ch, effect_.c_str(), true, false, true, 1.0f, zero_), kSoundOk);
    EXPECT_FALSE(Playing(first));
    EXPECT_TRUE(Playing(ch));
    EXPECT_EQ(EffectsPlayer.HeldSounds(), 1u);
    // Other variables play side by side.
    FMOD::Channel* other = nullptr;
    ASSERT_EQ(EffectsPlayer.Play3D(&other, effect_.c_str(), false, false, true, 1.0f, zero_), kSoundOk);
    EXPECT_TRUE(Playing(ch));
    EXPECT_TRUE(Playing(other));
    EXPECT_EQ(EffectsPlayer.HeldSounds(), 2u);
    // Release stops them and closes the stream's file.
    const int files = audiotest::OpenFileCount();
    EXPECT_EQ(EffectsPlayer.Release(), kSoundOk);
    EXPECT_FALSE(Playing(ch));
    EXPECT_FALSE(Playing(other));
    EXPECT_EQ(EffectsPlayer.HeldSounds(), 0u);
    EXPECT_EQ(EffectsPlayer.sound, nullptr);
    EXPECT_EQ(audiotest::OpenFileCount(), files - 1);
}

TEST_F(SoundLayerTest, RepeatedPlaysDoNotGrowMemoryOrOpenFiles) {
    Tone blip;
    blip.seconds = 0.05;
    const std::string effect = dir_.File("blip.wav");
    ASSERT_TRUE(audiotest::WriteWav(effect, blip));
    Start();
    struct Case {
        const char* what;
        bool variable;  // on one channel variable, as the game plays; else on free channels
        bool stream;
        int plays;
        size_t maxHeld;
    };
    const Case cases[] = {
        {"streamed, one variable", true, true, 10000, 1},
        {"loaded whole, one variable", true, false, 10000, 1},
        {"streamed, free channels", false, true, 2000, 311},
    };
    for (const Case& c : cases) {
        FMOD::Channel* ch = nullptr;
        auto play = [&] {
            return EffectsPlayer.Play3D(c.variable ? &ch : nullptr, effect.c_str(), c.stream, false, true, 1.0f, zero_);
        };
        // Warm up the allocators, then start from nothing held. For free
        // channels, every one of the 310 plays at once first: OpenAL keeps the
        // mixing state it grows for the most sources it has played together, and
        // how many short blips overlap depends on how busy the machine is.
        if (!c.variable) {
            for (int i = 0; i < 310; ++i)
                ASSERT_EQ(EffectsPlayer.Play3D(nullptr, effect_.c_str(), c.stream, true, true, 1.0f, zero_), kSoundOk)
                    << c.what << ", warm-up loop " << i << Library();
            ASSERT_EQ(EffectsPlayer.HeldSounds(), 310u) << c.what;
        }
        for (int i = 0; i < 400; ++i) ASSERT_EQ(play(), kSoundOk) << c.what << ", warm-up play " << i << Library();
        ASSERT_EQ(EffectsPlayer.Release(), kSoundOk);
        const int files = audiotest::OpenFileCount();
        // Two halves; what each leaves once the player lets go of what it still
        // holds. The first may still settle the allocators; the second must not
        // grow at all.
        size_t held = 0;
        int filesOpen = 0;
        long memory[3] = {audiotest::ResidentKiB(), 0, 0};
        for (int half = 1; half <= 2; ++half) {
            for (int i = 0; i < c.plays / 2; ++i) {
                ASSERT_EQ(play(), kSoundOk) << c.what << ", play " << i << Library();
                held = std::max(held, EffectsPlayer.HeldSounds());
                if (i % 100 == 0) filesOpen = std::max(filesOpen, audiotest::OpenFileCount() - files);
            }
            EXPECT_EQ(EffectsPlayer.Release(), kSoundOk);
            EXPECT_EQ(audiotest::OpenFileCount(), files) << c.what;
            memory[half] = audiotest::ResidentKiB();
        }
        EXPECT_LE(held, c.maxHeld) << c.what;
        EXPECT_LE(filesOpen, c.stream ? int(c.maxHeld) : 0) << c.what;
        if (!kFreedMemoryIsHeldBack) {
            EXPECT_LT(memory[2] - memory[1], 1024) << c.what << ": KiB grown in the second half";
            EXPECT_LT(memory[2] - memory[0], 16384) << c.what << ": KiB grown in all";
        }
        std::printf("%s: %d plays, at most %zu sounds held and %d files open, %ld then %ld KiB grown\n", c.what,
                    c.plays, held, filesOpen, memory[1] - memory[0], memory[2] - memory[1]);
    }
}

// A 3D effect that runs out before the player has placed it: the thread that
// plays it can be held up between the play and the placing for longer than a
// short sound lasts. A streamed file with no frames is the sound that always
// runs out first: OpenAL ends its play the moment it starts. Each play still
// goes through, on either kind of channel, and the channel is free afterwards.
TEST_F(SoundLayerTest, EffectsThatRunOutAtOnceStillPlay) {
    Tone nothing;
    nothing.seconds = 0.0;
    const std::string empty = dir_.File("empty.wav");
    ASSERT_TRUE(audiotest::WriteWav(empty, nothing));
    Start();
    for (bool variable : {true, false}) {
        FMOD::Channel* ch = nullptr;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(EffectsPlayer.Play3D(variable ? &ch : nullptr, empty.c_str(), true, false, true, 1.0f, zero_),
                      kSoundOk)
                << (variable ? "on a variable" : "on a free channel") << ", play " << i << Library();
        }
        if (variable) {
            EXPECT_FALSE(Playing(ch)) << "the play of nothing goes on";
        }
        EXPECT_EQ(EffectsPlayer.Release(), kSoundOk);
    }
}

TEST_F(SoundLayerTest, MusicThatCannotStartLeavesTheGameRunning) {
    Start();
    ::testing::internal::CaptureStderr();
    PlayLevelMusic(missing_.c_str());
    PlayMusic(notSound_.c_str(), false);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(missing_), std::string::npos) << err;
    EXPECT_NE(err.find(notSound_), std::string::npos) << err;
    EXPECT_EQ(MusicChannel, nullptr);
    // The next music plays as usual.
    PlayLevelMusic(music_.c_str());
    EXPECT_TRUE(Playing(MusicChannel));
}

TEST_F(SoundLayerTest, MusicReplacesMusicAndStops) {
    Start();
    const int files = audiotest::OpenFileCount();
    PlayLevelMusic(music_.c_str());
    FMOD::Channel* level = MusicChannel;
    EXPECT_TRUE(Playing(level));
    PlayMusic(music_.c_str(), false);
    EXPECT_FALSE(Playing(level));
    EXPECT_TRUE(Playing(MusicChannel));
    EXPECT_EQ(MusicPlayer.HeldSounds(), 1u);
    EXPECT_EQ(audiotest::OpenFileCount(), files + 1);
    StopMusic();
    EXPECT_FALSE(Playing(MusicChannel));
    StopMusic();  // a second stop is harmless
    EXPECT_EQ(MusicPlayer.Release(), kSoundOk);
    EXPECT_EQ(audiotest::OpenFileCount(), files);
}

TEST_F(SoundLayerTest, ShutdownReleasesEverythingAndInitStartsAgain) {
    Start();
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(EffectsPlayer.Play3D(&ch, effect_.c_str(), true, false, true, 1.0f, zero_), kSoundOk);
    PlayLevelMusic(music_.c_str());
    const int files = audiotest::OpenFileCount();
    SoundSystem::Instance()->Shutdown();
    EXPECT_EQ(audiotest::OpenFileCount(), files - 2);
    EXPECT_EQ(EffectsPlayer.HeldSounds(), 0u);
    EXPECT_EQ(MusicPlayer.HeldSounds(), 0u);
    EXPECT_FALSE(Playing(ch));
    EXPECT_EQ(EffectsPlayer.Play3D(&ch, effect_.c_str(), true, false, true, 1.0f, zero_), kSoundNotInitialised);
    EXPECT_EQ(SoundSystem::Instance()->Init(false), kSoundOk);
    EXPECT_EQ(EffectsPlayer.Play3D(&ch, effect_.c_str(), true, false, true, 1.0f, zero_), kSoundOk);
}

TEST(SoundLayerNames, FillSoundNames) {
    const char* expected[kSoundNameCount] = {
        "Sounds/Vorlak0.wav", "Sounds/Vorlak1.wav", "Sounds/Vorlak2.wav", "Sounds/Vorlak3.wav", "Sounds/GR0.wav",
        "Sounds/GR1.wav",     "Sounds/GR2.wav",     "Sounds/GR3.wav",     "Sounds/Robot0.wav",  "Sounds/Robot1.wav",
        "Sounds/Robot2.wav",  "Sounds/Robot3.wav",  "Sounds/Spider0.wav", "Sounds/Spider1.wav", "Sounds/Spider2.wav",
        "Sounds/Spider3.wav", "Sounds/menu.wav",    "Sounds/gunshot.wav", "Sounds/banana.wav",  "Sounds/complete.wav",
        "Sounds/failed.wav"};
    SoundNames[SoundMenu][0] = 'X';
    FillSoundNames();
    for (int i = 0; i < kSoundNameCount; ++i) EXPECT_STREQ(SoundNames[i], expected[i]) << i;
}

TEST_F(SoundLayerTest, ResetListenerZeroesTheGamesListener) {
    Start();
    ListenerPosition = Vec3{1, 2, 3};
    ListenerVelocity = Vec3{4, 5, 6};
    EXPECT_EQ(ResetListener(), kSoundOk);
    EXPECT_EQ(ListenerPosition.x, 0.0f);
    EXPECT_EQ(ListenerPosition.y, 0.0f);
    EXPECT_EQ(ListenerPosition.z, 0.0f);
    EXPECT_EQ(ListenerVelocity.x, 0.0f);
    EXPECT_EQ(ListenerVelocity.y, 0.0f);
    EXPECT_EQ(ListenerVelocity.z, 0.0f);
}

}  // namespace
