// The sound layer on a machine with no sound device: it says so once, and the
// game goes on silent.
#include <fmod.hpp>
#include <gtest/gtest.h>

#include <string>

#include "game/audio/SoundLayer.h"
#include "platform/fmodex/audio_fixtures.h"

namespace {

// Initialised at namespace scope, so it runs before main starts any test. The comma expression is
// there for the call; its value is just true.
const bool kNoDevice = (audiotest::UseNoDevice(), true);  // before OpenAL starts

TEST(SoundLayerNoDevice, InitReportsTheFailureAndEverythingElseIsSilent) {
    audiotest::TempDir dir;
    audiotest::Tone tone;
    const std::string effect = dir.File("effect.wav");
    // The effect is a proper sound file, so the refused play below cannot be blamed on it.
    ASSERT_TRUE(audiotest::WriteWav(effect, tone));

    SoundSystem* system = SoundSystem::Instance();
    ASSERT_NE(system, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(system->Init(false), kSoundStartFailed);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SoundSystem::Init"), std::string::npos) << err;
    EXPECT_FALSE(system->initialised);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(system->Init(false), kSoundStartFailed) << "a later Init tries again";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the failure is said once";

    // Stored although Init failed. With no system stored, ResetListener would give a different
    // result, the one for a missing sound system.
    GameSoundSystem = system;
    FMOD::Channel* ch = nullptr;
    float zero[6] = {};
    EXPECT_EQ(EffectsPlayer.Play3D(&ch, effect.c_str(), true, false, true, 1.0f, zero), kSoundNotInitialised);
    EXPECT_EQ(ch, nullptr);
    EXPECT_EQ(ResetListener(), kSoundNotInitialised);
    ::testing::internal::CaptureStderr();
    // The music functions are judged by what they leave behind: nothing on standard error and a
    // channel that is still null.
    PlayLevelMusic(effect.c_str());
    StopMusic();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the music says nothing more";
    EXPECT_EQ(MusicChannel, nullptr);
    EXPECT_EQ(EffectsPlayer.Release(), kSoundOk);
}

}  // namespace
