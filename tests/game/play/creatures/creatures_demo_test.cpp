// The creatures and the contact rules in play on the demo content: the most
// populous demo level loaded by the game's own loading steps on the real back
// end, ticked by the play frame under a fake clock.
#include <cmath>

#include "RealGame.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelState.h"
#include "game/play/BotAI.h"
#include "game/play/Contacts.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/play/SpiderAI.h"

namespace {

struct OnDemoLevel : RealGame {
    void SetUp() override {
        RealGame::SetUp();
        ASSERT_EQ(LoadLevel(4), 51);
        for (int i = 0; i < 5; ++i) Pass();
    }
    // The first creature of the kind.
    static WorldObject* First(uint32_t kind) {
        for (CreatureGroup* g : CurrentWorld->creatureGroups) {
            if (!g || g->kind != kind) continue;
            for (WorldObject* o : g->objects)
                if (o && o->ai) return o;
        }
        return nullptr;
    }
};

TEST_F(OnDemoLevel, EveryCreatureHasItsRecordAndAKindThatActs) {
    int counted = 0;
    for (CreatureGroup* g : CurrentWorld->creatureGroups) {
        if (!g || g->kind == CreatureKind::Hero) continue;
        ASSERT_GE(g->kind, CreatureKind::GrimVorlak);
        ASSERT_LE(g->kind, CreatureKind::Spider);
        for (WorldObject* o : g->objects) {
            if (!o) continue;
            ASSERT_NE(o->ai, nullptr);
            EXPECT_EQ(static_cast<CreatureRecord*>(o->ai)->object, o);
            ++counted;
        }
    }
    EXPECT_GT(counted, 0);
    EXPECT_FALSE(GrimVorlakChasing);
    for (uint32_t k : KillCounts) EXPECT_EQ(k, 0u);
}

TEST_F(OnDemoLevel, ABotThatSeesTheHeroRunsAtItAndItsTouchHurts) {
    WorldObject* bot = First(CreatureKind::BlueBot);
    ASSERT_NE(bot, nullptr);
    BotAI& ai = *static_cast<BotAI*>(bot->ai);
    const Vec3 b = bot->body->Position;
    // The hero 10 in front of the bot, at its height.
    const Vec3 front{b.x + 10.0f * std::sin(ai.heading), b.y + 1.0f, b.z + 10.0f * std::cos(ai.heading)};
    PutHero(front);
    const float health = CurrentHero->health;

    bool saw = false;
    float closest = 1e9f;
    for (int tick = 0; tick < 200 && CurrentHero->health == health; ++tick) {
        Pass();
        saw = saw || ai.seesHero == 1;
        const Vec3 p = bot->body->Position, h = HeroAt();
        closest = std::min(closest, std::hypot(p.x - h.x, p.z - h.z));
    }
    EXPECT_TRUE(saw);
    EXPECT_LT(closest, 9.0f);  // it came at the hero
    EXPECT_FLOAT_EQ(health - CurrentHero->health, LevelParams.BlueBot.HitPower);
    EXPECT_EQ(CurrentHero->state, HeroState::Pain);
    EXPECT_EQ(CurrentHero->hitTimer, 0.0f);
}

TEST_F(OnDemoLevel, ASpiderDropsOnTheHeroBelowIt) {
    WorldObject* spider = First(CreatureKind::Spider);
    ASSERT_NE(spider, nullptr);
    SpiderAI& ai = *static_cast<SpiderAI*>(spider->ai);
    const Vec3 s = spider->body->Position;
    PutHero(Vec3{s.x + 3.0f, s.y - 10.0f, s.z});  // it falls to the ground below
    float lowest = s.y;
    for (int tick = 0; tick < 60; ++tick) {
        Pass();
        lowest = std::min(lowest, spider->body->Position.y);
    }
    EXPECT_EQ(ai.state, CreatureState::Chasing);
    EXPECT_FLOAT_EQ(ai.restHeight, s.y);
    EXPECT_LT(lowest, s.y - 5.0f);
}

}  // namespace
