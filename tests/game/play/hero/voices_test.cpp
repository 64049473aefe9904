// Where the 3D sounds of play stand, on OpenAL's null device: the hero's pain
// and death voices at its body, both following it at every tick, the
// listener on the hero facing its heading, and a creature's four voices at
// its body. Positions are read back from the sound library.
#include <cmath>
#include <cstdio>
#include <string>

#include <fmod.hpp>
#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "game/audio/SoundLayer.h"
#include "game/play/Creatures.h"
#include "game/play/HeroController.h"
#include "game/play/HeroTick.h"
#include "game/play/PlayState.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"
#include "platform/fmodex/audio_fixtures.h"

namespace {

// Uses the real sound system but fake bodies: positions go in through the bodies and come back out
// of the FMOD channels.
struct Voices : ::testing::Test {
    FakeBackEndScope fakes;
    PlayWorld world{fakes};
    audiotest::TempDir dir;

    void SetUp() override {
        audiotest::Tone tone;
        // Long enough for a voice to be still playing when its channel is queried. FMOD
        // invalidates the handle of a channel that has ended.
        tone.seconds = 2.0;
        const std::string voice = dir.File("voice.wav");
        ASSERT_TRUE(audiotest::WriteWav(voice, tone));
        FillSoundNames();
        // The names are replaced after FillSoundNames, so whichever sound the game picks, it plays
        // the one tone written above.
        for (auto& name : SoundNames) std::snprintf(name, kSoundNameLength, "%s", voice.c_str());
        ASSERT_EQ(SoundSystem::Instance()->Init(false), kSoundOk);
        GameSoundSystem = SoundSystem::Instance();
    }
    void TearDown() override {
        // The channels belong to the sound system, so the global pointers are dropped before
        // Shutdown ends them.
        HeroPainChannel = HeroDeathChannel = nullptr;
        SoundSystem::Instance()->Shutdown();
        GameSoundSystem = nullptr;
    }
    // An ASSERT in here leaves only this helper, not the calling test, but it does keep a null
    // channel from being used.
    static void ExpectAt(FMOD::Channel* channel, Vec3 p, Vec3 v) {
        FMOD_VECTOR pos{}, vel{};
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->get3DAttributes(&pos, &vel), FMOD_OK);
        EXPECT_NEAR(pos.x, p.x, 1e-4f);
        EXPECT_NEAR(pos.y, p.y, 1e-4f);
        EXPECT_NEAR(pos.z, p.z, 1e-4f);
        EXPECT_NEAR(vel.x, v.x, 1e-6f);
        EXPECT_NEAR(vel.y, v.y, 1e-6f);
        EXPECT_NEAR(vel.z, v.z, 1e-6f);
    }
    void PutHero(Vec3 p, Vec3 v) {
        world.HeroBody()->Position = p;
        world.HeroBody()->velocity = v;
    }
};

TEST_F(Voices, PainAndDeathVoicesStartAtTheHeroAndFollowIt) {
    PutHero(Vec3{3, 4, 5}, Vec3{10, -20, 30});
    CurrentHero->health = 50;
    HeroDamageReaction();
    // Voice velocities are a thousandth of the body's: 10 becomes 0.01 and -20 becomes -0.02.
    // Positions are passed on unscaled.
    ExpectAt(HeroPainChannel, Vec3{3, 4, 5}, Vec3{0.01f, -0.02f, 0.03f});
    PutHero(Vec3{-6, 7, -8}, Vec3{0, 40, 0});
    // Health decides which voice starts: 50 gave the pain voice, 0 gives the death voice.
    CurrentHero->health = 0;
    HeroDamageReaction();
    ExpectAt(HeroDeathChannel, Vec3{-6, 7, -8}, Vec3{0, 0.04f, 0});

    // A tick takes both voices along, the death voice still playing and a
    // new pain voice.
    CurrentHero->health = 50;
    CurrentHero->state = 0;
    HeroDamageReaction();
    PutHero(Vec3{20, 1, -2}, Vec3{-50, 0, 10});
    // The hero has moved since both voices began, so only an update inside EndHeroTick can bring
    // them to the new place.
    EndHeroTick(AppState, 0.05f);
    ExpectAt(HeroPainChannel, Vec3{20, 1, -2}, Vec3{-0.05f, 0, 0.01f});
    ExpectAt(HeroDeathChannel, Vec3{20, 1, -2}, Vec3{-0.05f, 0, 0.01f});
}

TEST_F(Voices, TheListenerStandsOnTheHeroFacingItsHeading) {
    struct Case {
        float heading;
        // The expected direction is (sin h, 0, cos h). For -0.5 that is (-0.479, 0, 0.878).
        Vec3 forward;
    } cases[] = {
        {0.0f, {0, 0, 1}}, {1.5707964f, {1, 0, 0}}, {3.1415927f, {0, 0, -1}}, {-0.5f, {-0.4794255f, 0, 0.8775826f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        CurrentHero->heading = c.heading;
        PutHero(Vec3{1, 2, 3}, Vec3{4, 5, 6});
        EndHeroTick(AppState, 0.05f);
        FMOD_VECTOR pos{}, vel{}, forward{}, up{};
        ASSERT_EQ(GameSoundSystem->system->get3DListenerAttributes(0, &pos, &vel, &forward, &up), FMOD_OK);
        EXPECT_NEAR(pos.x, 1, 1e-5f);
        EXPECT_NEAR(pos.z, 3, 1e-5f);
        // Unlike the voices, the listener keeps the body's full velocity: 5 stays 5 and does not
        // become 0.005.
        EXPECT_NEAR(vel.y, 5, 1e-5f);
        EXPECT_NEAR(forward.x, c.forward.x, 1e-5f);
        EXPECT_NEAR(forward.y, c.forward.y, 1e-5f);
        EXPECT_NEAR(forward.z, c.forward.z, 1e-5f);
        EXPECT_NEAR(up.x, 0, 1e-6f);
        EXPECT_NEAR(up.y, 1, 1e-6f);
        EXPECT_NEAR(up.z, 0, 1e-6f);
    }
}

TEST_F(Voices, ACreaturesFourVoicesStandAtItsBody) {
    FMOD::Channel* channels[4] = {};
    // Iterates by reference because Play3D writes the new channel through the pointer it is given.
    for (FMOD::Channel*& c : channels)
        ASSERT_EQ(EffectsPlayer.Play3D(&c, SoundNames[SoundSpider0], false, false, true, 1.0f, nullptr), kSoundOk);
    FakeEntity* body = fakes.scene.Make();
    body->Position = Vec3{-5, 6, 7};
    body->velocity = Vec3{100, 0, -200};
    PlaceCreatureChannels(channels, body);
    // The same thousandth applies to creatures: 100 becomes 0.1 in general terms of scale only if
    // the factor were larger; here 0.01 is expected.
    for (FMOD::Channel* c : channels) ExpectAt(c, Vec3{-5, 6, 7}, Vec3{0.01f, 0, -0.02f});
    PlaceCreatureChannels(channels, nullptr);  // no body: nothing moves
    for (FMOD::Channel* c : channels) ExpectAt(c, Vec3{-5, 6, 7}, Vec3{0.01f, 0, -0.02f});
}

}  // namespace
