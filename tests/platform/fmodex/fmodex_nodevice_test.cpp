// The sound library stand-in on a machine where OpenAL finds no device.
#include <fmod.hpp>
#include <gtest/gtest.h>

#include "audio_fixtures.h"

namespace {

const bool kNoDevice = (audiotest::UseNoDevice(), true);  // before OpenAL starts

TEST(FmodexNoDevice, InitFailsAndTheSystemStaysUsable) {
    FMOD::System* s = nullptr;
    ASSERT_EQ(FMOD_System_Create(&s), FMOD_OK);
    EXPECT_EQ(s->init(310, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
    EXPECT_EQ(s->init(310, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT) << "a second try tries again";
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(s->createSound("x.wav", FMOD_DEFAULT, nullptr, &sound), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(s->update(), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(s->release(), FMOD_OK);
}

}  // namespace
