// The contact rules on real physics: a creature's touch costs HitPower once
// per protection time and knocks the hero back; a banana is counted once and
// restores health up to full; a rocket's hit plays the creature's sounds on
// the sound layer (OpenAL's null device).
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PhysicsWorld.h"
#include "game/audio/SoundLayer.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/shell/ShellState.h"

#include <fmod.hpp>

namespace {

using ContactsOnPhysics = PhysicsWorld;

TEST_F(ContactsOnPhysics, TouchCostsHitPowerOncePerProtectionTimeWithKnockBack) {
    LevelParams.GrimVorlak.MaxVelo = 0.0f;  // it stays where it is
    LevelParams.GrimVorlak.HitPower = 10.0f;
    LevelParams.Brakka.HitDelay = 1.5f;
    LevelParams.Brakka.PunchVelo = 30.0f;
    MakeHero(Vec3{0.0f, 2.0f, 0.0f});
    // A large ghost around the hero, centred just in front of it, facing away:
    // the hero stays inside it while it is pushed about.
    AddCreature(CreatureKind::GrimVorlak, Vec3{0.0f, 2.0f, 3.0f}, 0.0f, 0, 40.0f);
    CurrentHero->hitTimer = LevelParams.Brakka.HitDelay;

    std::vector<int> hitTicks;
    std::vector<float> pushes;
    float health = CurrentHero->health;
    for (int tick = 1; tick <= 70; ++tick) {
        EndHeroTick(AppState, kDt);
        UpdateCreatures();
        const Vec3 before = heroBody->GetVelocity();
        UpdateContacts();
        const Vec3 after = heroBody->GetVelocity();
        for (int id : {1, 2, 3, 4, 777, 956, 966, 983}) scene->ResetContact(id);
        if (CurrentHero->health != health) {
            EXPECT_FLOAT_EQ(health - CurrentHero->health, 10.0f) << "tick " << tick;
            health = CurrentHero->health;
            hitTicks.push_back(tick);
            pushes.push_back(after.z - before.z);
        }
    }
    // The first touch at once, then each time the hit timer has grown back.
    EXPECT_EQ(hitTicks, (std::vector<int>{1, 32, 63}));
    EXPECT_EQ(CurrentHero->health, 70.0f);
    EXPECT_EQ(CurrentHero->state, HeroState::Pain);
    // Each hit pushes the hero away from the creature (toward -z) by PunchVelo.
    for (float dz : pushes) EXPECT_NEAR(dz, -30.0f, 1.0f);
    EXPECT_LT(heroBody->Position.z, -1.0f);
}

TEST_F(ContactsOnPhysics, BananaIsCountedOnceAndRestoresHealthUpToFull) {
    MakeHero(Vec3{0.0f, 2.0f, 0.0f});
    WorldObject* banana = AddObject(ObjectKind::Banana, Vec3{0.0f, 2.0f, 1.0f});
    WorldObject* far = AddObject(ObjectKind::Banana, Vec3{0.0f, 2.0f, 60.0f});
    CurrentHero->health = 95.0f;
    Ticks(30);  // touching it all along
    EXPECT_EQ(CurrentHero->bananas, 1u);
    EXPECT_EQ(CurrentHero->health, 100.0f);
    EXPECT_EQ(banana->kind, ObjectKind::BananaTaken);
    EXPECT_EQ(far->kind, ObjectKind::Banana);
    // The banana is a ghost: the hero was not pushed off it.
    EXPECT_NEAR(heroBody->Position.z, 0.0f, 0.1f);
}

// A WAV file of a second of a quiet tone.
bool WriteWave(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t rate = 22050, samples = rate;
    const uint32_t dataBytes = samples * 2;
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(1000 * std::sin(i * 0.1))));
    return std::fclose(f) == 0;
}

bool Playing(FMOD::Channel* channel) {
    bool playing = false;
    return channel && channel->isPlaying(&playing) == FMOD_OK && playing;
}

TEST_F(ContactsOnPhysics, RocketHitPlaysTheKindsSounds) {
    char folder[] = "/tmp/brakka_contacts_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    ASSERT_EQ(mkdir((dir + "/Sounds").c_str(), 0700), 0);
    FillSoundNames();
    for (int entry : {SoundRobot0 + 2, SoundRobot0 + 3}) ASSERT_TRUE(WriteWave(dir + "/" + SoundNames[entry]));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    SoundSystem* sound = SoundSystem::Instance();
    ASSERT_NE(sound, nullptr);
    const bool started = sound->Init(false) == kSoundOk || sound->initialised;

    MakeHero(Vec3{0.0f, 2.0f, 0.0f});
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, Vec3{10.0f, 2.0f, 0.0f}, 0.0f);
    AI<BotAI>(bot).health = 20.0f;
    Projectile& rocket = RocketPool[0];
    rocket.entity = scene->CreateSphere(0.5f);
    rocket.entity->SetPhysicsMode(PhysicsGhost);
    rocket.entity->SetMass(1.0f, 1.0f, 1.0f, 1.0f);
    rocket.active = 1;
    rocket.life = 1.0f;
    scene->WatchContact(rocket.entity, bot->body, GameContactId::Rocket);

    auto fire = [&] {
        rocket.active = 1;
        rocket.life = 1.0f;
        rocket.entity->SetFrozen(false);
        Place(rocket.entity, bot->body->Position);
        Tick();
    };
    fire();  // 20 -> 5: pain
    EXPECT_EQ(AI<BotAI>(bot).health, 5.0f);
    EXPECT_EQ(AI<BotAI>(bot).state, CreatureState::Pain);
    EXPECT_EQ(rocket.active, 0);
    EXPECT_NEAR(rocket.entity->Position.y, -3000.0f, 1e-3f);
    if (started) {
        EXPECT_TRUE(Playing(RobotChannels[2]));
    }
    fire();  // 5 -> -10: killed
    EXPECT_EQ(AI<BotAI>(bot).state, CreatureState::Dying);
    EXPECT_EQ(KillCounts[CreatureKind::BlueBot - 1], 1u);
    if (started) {
        EXPECT_FALSE(Playing(RobotChannels[2]));  // the pain voice stopped
        EXPECT_TRUE(Playing(RobotChannels[3]));
    }
    // Pushed away from the hero by the hits.
    EXPECT_GT(bot->body->GetVelocity().x, 5.0f);

    EffectsPlayer.Release();
    sound->Shutdown();
    for (FMOD::Channel*& c : RobotChannels) c = nullptr;
    scene->DestroyEntity(rocket.entity);
    rocket = Projectile();
    ASSERT_EQ(chdir(cwd), 0);
    for (int entry : {SoundRobot0 + 2, SoundRobot0 + 3}) std::remove((dir + "/" + SoundNames[entry]).c_str());
    rmdir((dir + "/Sounds").c_str());
    rmdir(folder);
    EXPECT_TRUE(started) << "no sound device: the sounds were not checked";
}

}  // namespace
