// Creatures on real physics: bots that see the hero run at it and one behind
// a static wall does not; a spider drops to 3 above the hero, holds, and
// rises back; a GrimVorlak flies through the world as a ghost.
#include <algorithm>
#include <cmath>
#include <vector>

#include "PhysicsWorld.h"

#include "game/play/PlayState.h"

namespace {

using CreaturesOnPhysics = PhysicsWorld;

TEST_F(CreaturesOnPhysics, BotRunsAtAHeroItSeesAndNotAtOneBehindAWall) {
    MakeHero(Vec3{0.0f, 2.0f, 20.0f});
    // In the open, 20 in front of the hero's spot, facing it.
    WorldObject* seer = AddCreature(CreatureKind::BlueBot, Vec3{0.0f, 2.0f, 0.0f}, 0.0f);
    // 25 to the side, facing the hero, with a static wall between.
    WorldObject* blocked = AddCreature(CreatureKind::RedBot, Vec3{25.0f, 2.0f, 20.0f}, -1.5707964f);
    StaticBox(1.0f, 10.0f, 10.0f, Vec3{12.5f, 5.0f, 20.0f});

    Ticks(14);  // settled on the floor; nobody has thought yet
    const Vec3 seerStart = seer->body->Position;
    const Vec3 blockedStart = blocked->body->Position;
    EXPECT_NEAR(seerStart.y, 2.0f, 0.2f);
    EXPECT_EQ(AI<BotAI>(seer).seesHero, 0);

    Ticks(1);  // the think
    EXPECT_EQ(AI<BotAI>(seer).seesHero, 1);
    EXPECT_EQ(AI<BotAI>(seer).state, CreatureState::Chasing);
    EXPECT_EQ(AI<BotAI>(blocked).seesHero, 0);
    EXPECT_EQ(AI<BotAI>(blocked).state, CreatureState::Standing);

    Ticks(20);
    const Vec3 seerNow = seer->body->Position;
    const Vec3 blockedNow = blocked->body->Position;
    EXPECT_GT(seerNow.z - seerStart.z, 4.0f);   // ran toward the hero
    EXPECT_NEAR(seerNow.x, seerStart.x, 0.5f);  // straight at it
    EXPECT_GT(seer->body->GetVelocity().z, 10.0f);
    EXPECT_NEAR(blockedNow.x, blockedStart.x, 0.05f);  // held still
    EXPECT_NEAR(blockedNow.z, blockedStart.z, 0.05f);

    // Take the wall's place out of the sight line: the other bot sees the hero
    // at its next think and starts toward it.
    StaticBox(1.0f, 10.0f, 10.0f, Vec3{12.5f, 5.0f, -40.0f});
    scene->DestroyEntity(extras[0]);
    extras.erase(extras.begin());
    Ticks(10);  // the think at tick 45
    EXPECT_EQ(AI<BotAI>(blocked).seesHero, 1);
    Ticks(10);
    EXPECT_LT(blocked->body->Position.x, blockedStart.x - 1.0f);
}

TEST_F(CreaturesOnPhysics, SpiderDropsToThreeAboveTheHeroHoldsAndRises) {
    LevelParams.Spider.MaxVelo = 2.0f;  // it creeps after the hero while down
    MakeHero(Vec3{5.0f, 2.0f, 0.0f}, true);
    WorldObject* spider = AddCreature(CreatureKind::Spider, Vec3{0.0f, 20.0f, 0.0f}, 0.0f, 1, 1.0f);
    SpiderAI& ai = AI<SpiderAI>(spider);
    const float heroY = heroBody->Position.y;

    std::vector<float> y;
    std::vector<float> hold;
    std::vector<int> sees;
    for (int tick = 1; tick <= 160; ++tick) {
        Tick();
        y.push_back(spider->body->Position.y);
        hold.push_back(ai.holdTimer);
        sees.push_back(ai.seesHero);
    }
    EXPECT_FLOAT_EQ(ai.restHeight, 20.0f);
    EXPECT_FLOAT_EQ(ai.dropHeight, heroY + 3.0f);

    // Before the first think it hangs where it was placed.
    for (int i = 0; i < 14; ++i) EXPECT_NEAR(y[i], 20.0f, 1e-4f) << "tick " << i + 1;

    // It sinks at DropSpeed (1 per tick) until it is at most 3 above the hero.
    const auto down = std::find_if(hold.begin(), hold.end(), [](float h) { return h > 0.0f; });
    ASSERT_NE(down, hold.end());
    const int firstHold = static_cast<int>(down - hold.begin());
    EXPECT_LE(y[firstHold - 1], heroY + 3.0f + 1e-4f);
    EXPECT_GT(y[firstHold - 1], heroY + 3.0f - 1.0f - 1e-4f);
    for (int i = 15; i < firstHold - 1; ++i) EXPECT_NEAR(y[i - 1] - y[i], 1.0f, 0.15f) << "tick " << i + 1;

    // It holds down there for the hold time: 2 s of ticks, ended at a think.
    const auto up = std::find(sees.begin() + firstHold, sees.end(), 0);
    ASSERT_NE(up, sees.end());
    const int giveUp = static_cast<int>(up - sees.begin());
    EXPECT_GE(giveUp - firstHold, 40);
    EXPECT_LE(giveUp - firstHold, 40 + 15);
    for (int i = firstHold; i < giveUp; ++i) EXPECT_LE(y[i], heroY + 3.0f + 1e-4f) << "tick " << i + 1;
    EXPECT_GE(hold[giveUp - 1], LevelParams.Spider.HoldTime - 1e-4f);

    // Then it rises at RiseSpeed (0.5 per tick) back to its rest height,
    // where the hold time is cleared.
    int back = giveUp;
    while (back < static_cast<int>(y.size()) && y[back] < 20.0f - 1e-3f) {
        EXPECT_NEAR(y[back] - y[back - 1], 0.5f, 1e-3f) << "tick " << back + 1;
        ++back;
    }
    ASSERT_LT(back + 1, static_cast<int>(y.size()));
    EXPECT_NEAR(y[back], 20.0f, 0.5f);
    EXPECT_EQ(hold[back + 1], 0.0f);
}

TEST_F(CreaturesOnPhysics, GrimVorlakFliesAsAGhost) {
    LevelParams.GrimVorlak.MaxVelo = 10.0f;
    MakeHero(Vec3{0.0f, 2.0f, 30.0f});
    WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, Vec3{0.0f, 8.0f, 0.0f}, 0.0f);
    // A static wall in its way does not stop it.
    StaticBox(10.0f, 20.0f, 1.0f, Vec3{0.0f, 8.0f, 5.0f});
    Ticks(14);
    EXPECT_NEAR(grim->body->Position.y, 8.0f, 1e-3f);  // no gravity on a ghost the behaviour places
    Ticks(26);
    EXPECT_TRUE(GrimVorlakChasing);
    const Vec3 p = grim->body->Position;
    // 26 ticks of chase at 10 units per second toward the hero, through the wall.
    const float travelled = std::sqrt(p.z * p.z + (p.y - 8.0f) * (p.y - 8.0f));
    EXPECT_NEAR(travelled, 26 * 0.5f, 0.6f);
    EXPECT_GT(p.z, 6.0f);
    EXPECT_LT(p.y, 8.0f);  // sinking toward the hero's height
}

}  // namespace
