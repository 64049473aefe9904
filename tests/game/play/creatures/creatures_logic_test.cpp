// Creature logic over the fake back end and the seeded process-wide
// generator: the shared rules, the attach and state tables, each behaviour's
// state machine as a table of ticks, the think cadence and the GrimVorlaks'
// exclusive chase.
#include <cmath>
#include <string>
#include <vector>

#include "CreatureWorld.h"

#include "game/play/PlayState.h"

namespace {

constexpr float kDt = 0.05f;

class CreatureLogic : public CreatureWorld {
protected:
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) UpdateCreatures();
    }
    void PutHero(Vec3 p) { heroBody->Position = p; }
};

// ---------------------------------------------------------------------------
// Shared rules
// ---------------------------------------------------------------------------

TEST_F(CreatureLogic, RandomIntervalDrawsAsTheGeneratorGives) {
    struct Case {
        float min, max;
        int n;  // the remainder's divisor expected
    };
    const Case cases[] = {
        {3.0f, 7.0f, 40},    // the defaults: 3.0 .. 6.9
        {5.0f, 15.0f, 100},  // GrimVorlak switch times
        {0.0f, 0.25f, 2},    // truncated: 2.5 tenths -> 2
        {2.0f, 2.0f, 1},     // no span: min, one draw still taken
        {2.0f, 2.05f, 1},    // below 0.1
        {4.0f, 1.0f, 1},     // reversed bounds
        {1.0f, NAN, 1},      // a span that is not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << " .. " << c.max);
        crt::srand(77);
        ReferenceRand ref(77);
        for (int i = 0; i < 200; ++i) {
            const float got = RandomInterval(c.min, c.max);
            const float want = static_cast<float>(ref.Next() % c.n) * 0.1f + c.min;
            ASSERT_EQ(got, want) << "draw " << i;
        }
        // Exactly one draw per interval: the generators are still in step.
        EXPECT_EQ(crt::rand(), ref.Next());
    }
}

TEST_F(CreatureLogic, RandomIntervalCoversEveryTenthOfTheDefaultSpan) {
    std::vector<int> seen(40, 0);
    for (int i = 0; i < 4000; ++i) {
        const float v = RandomInterval(3.0f, 7.0f);
        ASSERT_GE(v, 3.0f);
        ASSERT_LE(v, 6.9f + 1e-5f);
        const int tenth = static_cast<int>(std::lround((v - 3.0f) * 10.0f));
        ASSERT_GE(tenth, 0);
        ASSERT_LT(tenth, 40);
        ++seen[tenth];
    }
    for (int t = 0; t < 40; ++t) EXPECT_GT(seen[t], 0) << "3." << t;
}

TEST_F(CreatureLogic, SightAngleClampsTheCosine) {
    const float kPi = 3.1415927f;
    struct Case {
        float heading;
        Vec3 dir;
        float angle;
    };
    const Case cases[] = {
        {0.0f, {0.0f, 0.0f, 1.0f}, 0.0f},       {0.0f, {0.0f, 0.0f, 1.0000001f}, 0.0f},  // rounded past 1
        {0.0f, {0.0f, 0.0f, -1.0000001f}, kPi},  // straight behind, rounded past -1
        {0.0f, {1.0f, 0.0f, 0.0f}, kPi / 2},    {kPi / 2, {1.0f, 0.0f, 0.0f}, 0.0f},
        {0.0f, {0.0f, 1.0f, 0.0f}, kPi / 2},  // straight above
        {0.0f, {NAN, 0.0f, 0.0f}, kPi},       // no direction: never in view
    };
    for (const Case& c : cases) {
        const float a = SightAngle(c.heading, c.dir);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(a, c.angle, 1e-3f) << c.dir.x << " " << c.dir.y << " " << c.dir.z;
    }
}

TEST_F(CreatureLogic, AliveTest) {
    struct Case {
        float health, kindHealth;
        bool alive;
    };
    const Case cases[] = {
        {10.0f, 50.0f, true}, {0.0f, 50.0f, false}, {-5.0f, 50.0f, false},
        {-5.0f, -1.0f, true}, {50.0f, 0.0f, true},  {0.0f, 0.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreatureAlive(c.health, c.kindHealth), c.alive) << c.health << " " << c.kindHealth;
}

TEST_F(CreatureLogic, ChaseDirectionFacesAndScales) {
    float h = 0.0f;
    Vec3 v{0, 0, 0};
    ChaseDirection(Vec3{3.0f, 0.0f, 4.0f}, Vec3{0.0f, 0.0f, 0.0f}, 10.0f, h, v);
    EXPECT_NEAR(h, std::atan2(3.0f, 4.0f), 1e-6f);
    EXPECT_NEAR(v.x, 6.0f, 1e-5f);
    EXPECT_NEAR(v.z, 8.0f, 1e-5f);
    // A hero exactly at the creature: no direction, no speed, no NaN.
    ChaseDirection(Vec3{1.0f, 2.0f, 3.0f}, Vec3{1.0f, 2.0f, 3.0f}, 10.0f, h, v);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_FALSE(std::isnan(h));
}

// ---------------------------------------------------------------------------
// Attaching and the state functions
// ---------------------------------------------------------------------------

TEST_F(CreatureLogic, AttachTables) {
    using Ranges = std::vector<std::pair<std::string, std::pair<int, int>>>;
    WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, {0, 0, 0}, 0.0f);
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);
    WorldObject* still = AddCreature(CreatureKind::RedBot, {0, 0, 0}, 0.0f, 1);

    EXPECT_EQ(Fake(grim->mesh)->animations, (Ranges{{"Stand", {65, 69}}, {"Pain", {65, 69}}, {"Death", {70, 73}}}));
    EXPECT_EQ(Fake(grim->mesh)->fps, 2.0f);
    EXPECT_EQ(Fake(grim->mesh)->played, std::vector<std::string>{"Stand"});
    EXPECT_EQ(Fake(grim->body)->mass, 0.0f);  // a massless ghost whatever the record's mass
    EXPECT_EQ(AI<GrimVorlakAI>(grim).mass, 2.0f);
    EXPECT_EQ(Fake(grim->body)->physicsMode, PhysicsGhost);
    EXPECT_EQ(Fake(grim->mesh)->physicsMode, PhysicsGhost);
    EXPECT_TRUE(Fake(grim->mesh)->frozen);

    const Ranges botRanges{{"Stand", {0, 1}},  {"Run", {1, 9}},     {"Attack", {10, 13}},
                           {"Pain", {11, 20}}, {"Death", {21, 28}}, {"DeathEnd", {28, 29}}};
    EXPECT_EQ(Fake(bot->mesh)->animations, botRanges);
    EXPECT_EQ(Fake(bot->mesh)->fps, 20.0f);
    EXPECT_EQ(Fake(bot->body)->mass, 2.0f);
    EXPECT_EQ(Fake(bot->body)->physicsMode, PhysicsDynamic);  // left as the model builder made it
    EXPECT_EQ(Fake(bot->mesh)->physicsMode, PhysicsGhost);
    EXPECT_EQ(Fake(still->body)->mass, 0.0f);
    EXPECT_EQ(AI<BotAI>(still).mass, 0.0f);

    // Start values.
    const BotAI& b = AI<BotAI>(bot);
    EXPECT_EQ(b.turnInterval, 1.0f);
    EXPECT_EQ(b.health, LevelParams.BlueBot.Health);
    EXPECT_EQ(AI<BotAI>(still).health, LevelParams.RedBot.Health);
    EXPECT_EQ(AI<GrimVorlakAI>(grim).health, LevelParams.GrimVorlak.Health);

    // A null object: false, and nothing else happens.
    GrimVorlakAI lone;
    EXPECT_FALSE(lone.Attach(nullptr, 2.0f));
    EXPECT_EQ(lone.object, nullptr);
    BotAI loneBot;
    EXPECT_FALSE(loneBot.Attach(nullptr, 2.0f));
}

TEST_F(CreatureLogic, StateFunctionsTable) {
    LevelParams.BlueBot.MaxVelo = 50.0f;
    LevelParams.RedBot.MaxVelo = 20.0f;
    WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, {0, 0, 0}, 0.0f);
    WorldObject* blue = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);
    WorldObject* red = AddCreature(CreatureKind::RedBot, {0, 0, 0}, 0.0f);

    struct Row {
        int kind;
        int32_t state;
        float fps;
        bool loop;
        const char* range;
    };
    const Row rows[] = {
        {1, 0, 2.0f, true, "Stand"},  {1, 1, 2.0f, true, "Stand"},   {1, 2, 2.0f, true, "Stand"},
        {1, 3, 8.0f, false, "Pain"},  {1, 4, 3.0f, false, "Death"},  {1, 5, 2.0f, true, "Stand"},
        {2, 0, 20.0f, true, "Stand"}, {2, 1, 12.5f, true, "Run"},    {2, 2, 40.0f, false, "Attack"},
        {2, 3, 8.0f, false, "Pain"},  {2, 4, 10.0f, false, "Death"}, {2, 5, 20.0f, true, "Stand"},
        {2, 9, 20.0f, true, "Stand"}, {3, 1, 5.0f, true, "Run"},     {3, 4, 10.0f, false, "Death"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " state " << r.state);
        WorldObject* o = r.kind == 1 ? grim : (r.kind == 2 ? blue : red);
        FakeEntity* mesh = Fake(o->mesh);
        const size_t before = mesh->played.size();
        if (r.kind == 1) {
            AI<GrimVorlakAI>(o).SetState(r.state);
            EXPECT_EQ(AI<GrimVorlakAI>(o).state, r.state);
        } else if (r.kind == 2) {
            AI<BotAI>(o).SetBlueBotState(r.state);
            EXPECT_EQ(AI<BotAI>(o).state, r.state);
        } else {
            AI<BotAI>(o).SetRedBotState(r.state);
        }
        ASSERT_EQ(mesh->played.size(), before + 1);  // restarted also when already playing
        EXPECT_EQ(mesh->played.back(), r.range);
        EXPECT_EQ(mesh->fps, r.fps);
        EXPECT_EQ(mesh->looping, r.loop);
    }
}

// ---------------------------------------------------------------------------
// The think cadence
// ---------------------------------------------------------------------------

TEST_F(CreatureLogic, FourteenStepsPassTheThinkTime) {
    float t = 0.0f;
    for (int i = 0; i < 13; ++i) t += kDt;
    EXPECT_LT(t, kCreatureThinkTime);
    t += kDt;
    EXPECT_GT(t, kCreatureThinkTime);  // 0.7000001 after the 14th addition
}

TEST_F(CreatureLogic, EveryKindThinksOnEvery15thTick) {
    WorldObject* creatures[] = {
        AddCreature(CreatureKind::GrimVorlak, {0, 5, 0}, 0.0f),
        AddCreature(CreatureKind::BlueBot, {10, 0, 0}, 0.0f),
        AddCreature(CreatureKind::RedBot, {20, 0, 0}, 0.0f),
        AddCreature(CreatureKind::Spider, {30, 20, 0}, 0.0f),
    };
    auto thinkTimer = [](WorldObject* o, int index) {
        switch (index) {
            case 0:
                return AI<GrimVorlakAI>(o).thinkTimer;
            case 1:
            case 2:
                return AI<BotAI>(o).thinkTimer;
            default:
                return AI<SpiderAI>(o).thinkTimer;
        }
    };
    std::vector<int> thinks[4];
    for (int tick = 1; tick <= 61; ++tick) {
        UpdateCreatures();
        for (int i = 0; i < 4; ++i)
            if (thinkTimer(creatures[i], i) == 0.0f) thinks[i].push_back(tick);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(thinks[i], (std::vector<int>{15, 30, 45, 60})) << "creature " << i;
}

TEST_F(CreatureLogic, BotsRayOnlyAtThinksAndWithinReach) {
    PutHero({0, 0, 10});
    AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);    // within reach
    AddCreature(CreatureKind::BlueBot, {0, 0, -40}, 0.0f);  // 50 away: no ray
    Ticks(14);
    EXPECT_EQ(scene.rays, 0);
    Ticks(1);
    EXPECT_EQ(scene.rays, 1);
    Ticks(15);
    EXPECT_EQ(scene.rays, 2);
}

// ---------------------------------------------------------------------------
// Bots
// ---------------------------------------------------------------------------

TEST_F(CreatureLogic, BotStateMachineByTick) {
    LevelParams.BlueBot.MaxVelo = 50.0f;
    PutHero({0, 0, 10});
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);
    BotAI& ai = AI<BotAI>(bot);
    FakeEntity* body = Fake(bot->body);
    FakeEntity* mesh = Fake(bot->mesh);

    struct Row {
        int tick;         // the row checks the state after this tick
        Vec3 heroBefore;  // where the hero is during the tick
        int32_t state;
        int32_t sees;
        const char* lastRange;
        float forceZ;  // the body's force after the tick
    };
    const Vec3 near{0, 0, 10}, far{0, 0, 100};
    // Steering gain: mass 2 x (1 / 0.05) x 0.5 = 20; target 50 along z.
    const Row rows[] = {
        {1, near, 0, 0, "Stand", 0.0f},   {14, near, 0, 0, "Stand", 0.0f},  {15, near, 1, 1, "Run", 1000.0f},
        {16, near, 1, 1, "Run", 1000.0f}, {29, far, 1, 1, "Run", 1000.0f},  {30, far, 0, 0, "Stand", 0.0f},
        {31, far, 0, 0, "Stand", 0.0f},   {45, near, 1, 1, "Run", 1000.0f},
    };
    int tick = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "tick " << r.tick);
        while (tick < r.tick) {
            PutHero(r.heroBefore);
            body->velocity = Vec3{0.0f, -1.0f, 0.0f};  // the physics leaves it at rest, falling
            UpdateCreatures();
            ++tick;
        }
        EXPECT_EQ(ai.state, r.state);
        EXPECT_EQ(ai.seesHero, r.sees);
        EXPECT_EQ(mesh->played.back(), r.lastRange);
        EXPECT_NEAR(body->force.z, r.forceZ, 1e-3f);
        EXPECT_EQ(body->force.x, 0.0f);
        EXPECT_EQ(body->force.y, 0.0f);
    }
    EXPECT_NEAR(ai.chaseVelocity.z, 50.0f, 1e-4f);
    EXPECT_NEAR(mesh->fps, 12.5f, 1e-6f);
}

TEST_F(CreatureLogic, StandingBotIsHeldStillEveryTick) {
    PutHero({0, 0, -10});  // behind it
    WorldObject* bot = AddCreature(CreatureKind::RedBot, {0, 0, 0}, 0.0f);
    FakeEntity* body = Fake(bot->body);
    for (int i = 0; i < 20; ++i) {
        body->velocity = Vec3{3.0f, -2.0f, 4.0f};
        const size_t played = Fake(bot->mesh)->played.size();
        UpdateCreatures();
        EXPECT_EQ(body->velocity.x, 0.0f);
        EXPECT_EQ(body->velocity.y, -2.0f);
        EXPECT_EQ(body->velocity.z, 0.0f);
        EXPECT_EQ(body->force.z, 0.0f);  // the steering force is dropped
        // "Stand" restarts every tick, twice at the think (lost, then held).
        EXPECT_EQ(Fake(bot->mesh)->played.size(), played + (i + 1 == 15 ? 2 : 1));
    }
    EXPECT_EQ(AI<BotAI>(bot).seesHero, 0);
}

TEST_F(CreatureLogic, BotSightCases) {
    struct Case {
        const char* name;
        Vec3 hero;
        double ray;  // what the scene's ray answers
        int32_t sees;
    };
    const Case cases[] = {
        {"in front, clear", {0, 0, 10}, 1.5, 1},
        {"in front, a wall between", {0, 0, 10}, 0.5, 0},
        {"in front, the ray ends just short of 1.2", {0, 0, 10}, 1.19, 0},
        {"in front, ray 1.2", {0, 0, 10}, 1.2, 1},
        {"just beyond the view distance", {0, 0, 30.01f}, 1.5, 0},
        {"at the view distance", {0, 0, 29.99f}, 1.5, 1},
        {"straight behind", {0, 0, -10}, 1.5, 0},
        {"straight above", {0, 10, 0}, 1.5, 0},
        {"at the cone's edge inside", {std::sin(0.38f) * 10, 0, std::cos(0.38f) * 10}, 1.5, 1},
        {"just outside the cone", {std::sin(0.40f) * 10, 0, std::cos(0.40f) * 10}, 1.5, 0},
        {"on the bot itself", {0, 0, 0}, 1.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const double answer = c.ray;
        scene.ray = [answer](Vec3, Vec3) { return answer; };
        PutHero(c.hero);
        WorldObject* bot = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);
        Ticks(15);
        EXPECT_EQ(AI<BotAI>(bot).seesHero, c.sees);
        EXPECT_EQ(AI<BotAI>(bot).state, c.sees ? CreatureState::Chasing : CreatureState::Standing);
    }
}

TEST_F(CreatureLogic, BotPainEndsWithItsAnimationOrAtAThink) {
    PutHero({0, 0, -10});
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);
    BotAI& ai = AI<BotAI>(bot);
    FakeEntity* mesh = Fake(bot->mesh);
    ai.SetBlueBotState(CreatureState::Pain);
    Ticks(3);
    EXPECT_EQ(ai.state, CreatureState::Pain);
    mesh->animationFinished = true;
    Ticks(1);
    EXPECT_EQ(ai.state, CreatureState::Standing);
    EXPECT_EQ(mesh->played.back(), "Stand");

    // A think overrides the pain whatever the animation does.
    mesh->animationFinished = false;
    ai.SetBlueBotState(CreatureState::Pain);
    Ticks(10);  // ticks 5 .. 14
    EXPECT_EQ(ai.state, CreatureState::Pain);
    Ticks(1);  // tick 15 thinks: the hero is behind it
    EXPECT_EQ(ai.state, CreatureState::Standing);
}

TEST_F(CreatureLogic, StaticBotTurnsAndRunsInPlace) {
    PutHero({10, 0, 10});
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.7f, 1);
    Ticks(16);
    const BotAI& ai = AI<BotAI>(bot);
    EXPECT_EQ(ai.seesHero, 1);
    EXPECT_EQ(ai.state, CreatureState::Chasing);
    EXPECT_NEAR(ai.heading, 0.7853982f, 1e-5f);
    EXPECT_NEAR(bot->rotation.y, ai.heading, 1e-6f);
    EXPECT_EQ(Fake(bot->body)->force.x, 0.0f);  // mass 0: no steering
    EXPECT_EQ(Fake(bot->body)->force.z, 0.0f);
    EXPECT_EQ(Fake(bot->mesh)->played.back(), "Run");
}

// ---------------------------------------------------------------------------
// Wandering turns (GrimVorlak and bots)
// ---------------------------------------------------------------------------

TEST_F(CreatureLogic, WanderingTurnIsDecidedAtTheThirdThinkAndTakenInSteps) {
    LevelParams.GrimVorlak.FOV = 1.0f;
    LevelParams.GrimVorlak.MinTurn = 3.0f;
    LevelParams.GrimVorlak.MaxTurn = 7.0f;
    PutHero({0, 0, -200});  // far out of sight
    WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, {0, 0, 0}, 0.25f);
    GrimVorlakAI& ai = AI<GrimVorlakAI>(grim);

    ReferenceRand ref(kSeed);
    Ticks(44);
    EXPECT_EQ(ai.heading, 0.25f);
    EXPECT_EQ(ai.turnInterval, 1.0f);
    EXPECT_EQ(ai.turnTarget, 0.25f);
    Ticks(1);  // tick 45, the third think: turnTimer 1.5 > 1
    EXPECT_EQ(ai.turnInterval, static_cast<float>(ref.Next() % 40) * 0.1f + 3.0f);
    EXPECT_FLOAT_EQ(ai.turnTarget, 1.25f);
    EXPECT_NEAR(ai.turnTimer, 0.7f, 1e-5f);  // reset, then this think's timer (0.7000001) added

    // Seven steps of dt x pi take it past the target, then it stops.
    float expected = 0.25f;
    for (int step = 1; step <= 9; ++step) {
        Ticks(1);
        if (step <= 7) expected += kDt * kCreaturePi;
        EXPECT_FLOAT_EQ(ai.heading, expected) << "step " << step;
        EXPECT_FLOAT_EQ(grim->rotation.y, expected);
    }
    EXPECT_GT(ai.heading, ai.turnTarget);
    EXPECT_LT(ai.heading - ai.turnTarget, kDt * kCreaturePi);
}

// ---------------------------------------------------------------------------
// GrimVorlak
// ---------------------------------------------------------------------------

TEST_F(CreatureLogic, GrimVorlakFliesAtTheHeroHalfAUnitPerTick) {
    LevelParams.GrimVorlak.MaxVelo = 10.0f;
    PutHero({0, 0, 20});
    WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, {0, 0, 0}, 0.0f);
    FakeEntity* body = Fake(grim->body);
    for (int tick = 1; tick <= 29; ++tick) {
        UpdateCreatures();
        const float z = tick < 15 ? 0.0f : 0.5f * static_cast<float>(tick - 14);
        EXPECT_NEAR(body->Position.z, z, 1e-4f) << "tick " << tick;
    }
    EXPECT_EQ(AI<GrimVorlakAI>(grim).seesHero, 1);
    EXPECT_TRUE(GrimVorlakChasing);
    // Re-placed every tick: ResetTransform then Translate.
    EXPECT_EQ(body->resets, 29);
}

TEST_F(CreatureLogic, GrimVorlakSightCases) {
    struct Case {
        const char* name;
        Vec3 hero;
        int32_t sees;
    };
    const Case cases[] = {
        {"in front", {0, 0, 30}, 1},
        {"in front and higher, inside the cone", {0, 10, 30}, 1},
        {"in front but too high for the cone", {0, 20, 20}, 0},
        {"just outside the view distance", {0, 0, 50.01f}, 0},
        {"straight behind", {0, 0, -10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        LevelParams.GrimVorlak.MaxVelo = 0.0f;
        PutHero(c.hero);
        WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, {0, 0, 0}, 0.0f);
        Ticks(15);
        EXPECT_EQ(AI<GrimVorlakAI>(grim).seesHero, c.sees);
        EXPECT_EQ(GrimVorlakChasing, c.sees == 1);
    }
}

TEST_F(CreatureLogic, GrimVorlakAliveByItsKindsHealth) {
    struct Case {
        float kindHealth;
        float health;
        bool acts;
    };
    const Case cases[] = {{0.0f, 0.0f, false}, {-1.0f, -1.0f, true}, {50.0f, 50.0f, true}, {50.0f, 0.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kindHealth << " / " << c.health);
        TearDown();
        SetUp();
        LevelParams.GrimVorlak.Health = c.kindHealth;
        PutHero({0, 0, 20});
        WorldObject* grim = AddCreature(CreatureKind::GrimVorlak, {0, 0, 0}, 0.0f);
        GrimVorlakAI& ai = AI<GrimVorlakAI>(grim);
        ai.health = c.health;
        if (!c.acts) ai.turnTarget = 2.0f;  // a turn pending, never taken
        Ticks(20);
        EXPECT_EQ(ai.seesHero == 1, c.acts);
        EXPECT_EQ(Fake(grim->body)->Position.z > 0.0f, c.acts);
        if (!c.acts) {
            EXPECT_EQ(ai.heading, 0.0f);              // never turns
            EXPECT_EQ(ai.thinkTimer, 0.0f);           // its timers stand still
            EXPECT_EQ(Fake(grim->body)->resets, 20);  // still put back every tick
        }
    }
}

// Thinks of two GrimVorlaks, A first in the pass and B second, both facing
// the hero; A starts out of reach. Each chase lasts exactly 1 s, so it is
// used up at the second think after it was taken.
TEST_F(CreatureLogic, GrimVorlakChaseIsExclusive) {
    LevelParams.GrimVorlak.MaxVelo = 0.0f;  // they stay where they are
    LevelParams.GrimVorlak.MinSwitchSec = 1.0f;
    LevelParams.GrimVorlak.MaxSwitchSec = 1.1f;
    PutHero({0, 0, 10});
    WorldObject* a = AddCreature(CreatureKind::GrimVorlak, {0, 0, -60}, 0.0f);
    WorldObject* b = AddCreature(CreatureKind::GrimVorlak, {5, 0, 0}, -0.4636476f);
    GrimVorlakAI& A = AI<GrimVorlakAI>(a);
    GrimVorlakAI& B = AI<GrimVorlakAI>(b);
    // No wandering turns: both keep facing the hero.
    A.turnInterval = 0.0f;
    B.turnInterval = 0.0f;

    struct Think {
        int32_t aSees, bSees;
        bool flag;
    };
    const Think thinks[] = {
        {0, 1, true},   // 1: A out of reach; B takes the chase
        {0, 1, true},   // 2: A (now in reach) skips its sight test; B holds
        {0, 1, false},  // 3: B's time is used up: the flag goes, B still chases
        {1, 0, true},   // 4: A, first in the pass, takes it; B skips and stops
        {1, 0, true},   // 5
        {1, 1, true},   // 6: A's time runs out; B, visited after A, takes it at once
        {0, 1, true},   // 7: A skips, B holds
    };
    for (size_t i = 0; i < sizeof thinks / sizeof thinks[0]; ++i) {
        SCOPED_TRACE(::testing::Message() << "think " << i + 1);
        Ticks(15);
        EXPECT_EQ(A.seesHero, thinks[i].aSees);
        EXPECT_EQ(B.seesHero, thinks[i].bSees);
        EXPECT_EQ(GrimVorlakChasing, thinks[i].flag);
        if (i == 0) a->body->Position = Vec3{0, 0, 0};  // A comes within reach
    }
    EXPECT_EQ(B.chaseDuration, 1.0f);
}

TEST_F(CreatureLogic, LoneGrimVorlakChasesWithoutABreak) {
    LevelParams.GrimVorlak.MaxVelo = 0.0f;
    LevelParams.GrimVorlak.MinSwitchSec = 1.0f;
    LevelParams.GrimVorlak.MaxSwitchSec = 1.1f;
    PutHero({0, 0, 10});
    WorldObject* g = AddCreature(CreatureKind::GrimVorlak, {0, 0, 0}, 0.0f);
    const bool flags[] = {true, true, false, true, true, false, true};
    for (bool flag : flags) {
        Ticks(15);
        EXPECT_EQ(AI<GrimVorlakAI>(g).seesHero, 1);
        EXPECT_EQ(GrimVorlakChasing, flag);
    }
}

TEST_F(CreatureLogic, LosingTheHeroClearsTheFlagAtOnce) {
    LevelParams.GrimVorlak.MaxVelo = 0.0f;
    PutHero({0, 0, 10});
    WorldObject* g = AddCreature(CreatureKind::GrimVorlak, {0, 0, 0}, 0.0f);
    Ticks(15);
    ASSERT_TRUE(GrimVorlakChasing);
    PutHero({0, 0, -10});
    Ticks(15);
    EXPECT_FALSE(GrimVorlakChasing);
    EXPECT_EQ(AI<GrimVorlakAI>(g).seesHero, 0);
    EXPECT_EQ(AI<GrimVorlakAI>(g).chaseDuration, 0.0f);
    EXPECT_EQ(AI<GrimVorlakAI>(g).chaseTimer, 0.0f);
}

// ---------------------------------------------------------------------------
// Spider
// ---------------------------------------------------------------------------

// Rest at 20, the hero on the ground 5 away; drop 1 and rise 0.5 per tick,
// hold 2 s. With MaxVelo 0 the spider moves only up and down.
TEST_F(CreatureLogic, SpiderCycleByTick) {
    LevelParams.Spider.MaxVelo = 0.0f;
    PutHero({5, 0, 0});
    WorldObject* spider = AddCreature(CreatureKind::Spider, {0, 20, 0}, 0.0f, 1);
    SpiderAI& ai = AI<SpiderAI>(spider);
    FakeEntity* body = Fake(spider->body);

    struct Phase {
        int from, to;  // ticks
        float y0, perTick;
        int32_t sees;
    };
    const Phase phases[] = {
        {1, 14, 20.0f, 0.0f, 0},      // resting, not yet thought
        {15, 31, 20.0f, -1.0f, 1},    // seen at tick 15: sinks to 3 above the hero
        {32, 74, 3.0f, 0.0f, 1},      // holds 2 s (counted from tick 32)
        {75, 108, 3.0f, 0.5f, 0},     // the think at 75 gives up: rises back
        {109, 119, 20.0f, 0.0f, 0},   // at rest; hold time cleared
        {120, 121, 20.0f, -1.0f, 1},  // and drops again
    };
    for (const Phase& p : phases) {
        for (int tick = p.from; tick <= p.to; ++tick) {
            UpdateCreatures();
            const float y = p.y0 + p.perTick * static_cast<float>(tick - p.from + 1);
            ASSERT_NEAR(body->Position.y, y, 1e-4f) << "tick " << tick;
            ASSERT_EQ(ai.seesHero, p.sees) << "tick " << tick;
        }
    }
    EXPECT_EQ(ai.restHeight, 20.0f);
    EXPECT_EQ(ai.dropHeight, 3.0f);
    EXPECT_EQ(ai.state, CreatureState::Chasing);
}

TEST_F(CreatureLogic, SpiderReachIsOnTheGroundPlane) {
    struct Case {
        Vec3 hero;
        int32_t sees;
    };
    const Case cases[] = {
        {{0, -500, 0}, 1},     // straight below, far down
        {{15, 0, 0}, 1},       // at the radius
        {{15.01f, 0, 0}, 0},   // just beyond
        {{0, 20, 15.01f}, 0},  // beyond, at its own height
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        PutHero(c.hero);
        WorldObject* spider = AddCreature(CreatureKind::Spider, {0, 20, 0}, 0.0f, 1);
        Ticks(15);
        EXPECT_EQ(AI<SpiderAI>(spider).seesHero, c.sees) << c.hero.x << " " << c.hero.y << " " << c.hero.z;
    }
}

TEST_F(CreatureLogic, UnseenSpiderIsHeldStillAndChasingOneIsNot) {
    PutHero({100, 0, 0});
    WorldObject* spider = AddCreature(CreatureKind::Spider, {0, 20, 0}, 0.0f, 1);
    FakeEntity* body = Fake(spider->body);
    for (int i = 0; i < 20; ++i) {
        body->velocity = Vec3{1, 2, 3};
        UpdateCreatures();
        EXPECT_EQ(body->velocity.y, 0.0f);
    }
    PutHero({3, 0, 0});
    Ticks(10);  // the think at 30 sees it
    body->velocity = Vec3{1, 2, 3};
    UpdateCreatures();
    EXPECT_EQ(body->velocity.y, 2.0f);  // left to the physics now
}

TEST_F(CreatureLogic, SpiderOfAKindWithNoHealthNeverMoves) {
    LevelParams.Spider.Health = 0.0f;
    PutHero({3, 0, 0});
    WorldObject* spider = AddCreature(CreatureKind::Spider, {0, 20, 0}, 0.0f, 1);
    FakeEntity* body = Fake(spider->body);
    for (int i = 0; i < 40; ++i) {
        body->velocity = Vec3{1, 2, 3};
        body->force = Vec3{1, 1, 1};
        UpdateCreatures();
        EXPECT_EQ(body->velocity.y, 0.0f);
        EXPECT_EQ(body->force.x, 0.0f);
    }
    EXPECT_EQ(body->Position.y, 20.0f);
    EXPECT_EQ(body->resets, 0);  // never placed
    EXPECT_EQ(AI<SpiderAI>(spider).seesHero, 0);
    EXPECT_EQ(AI<SpiderAI>(spider).restHeight, -1000.0f);
}

// ---------------------------------------------------------------------------
// The pass
// ---------------------------------------------------------------------------

TEST_F(CreatureLogic, PassSkipsWhatHasNoBehaviour) {
    PutHero({0, 0, 10});
    WorldObject* kindless = AddCreature(7, {0, 0, 0}, 0.0f);  // a kind without behaviour
    WorldObject* orphan = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);
    AI<BotAI>(orphan).object = nullptr;  // a record without its object
    WorldObject* bot = AddCreature(CreatureKind::BlueBot, {0, 0, 0}, 0.0f);
    Ticks(15);
    EXPECT_EQ(kindless->ai, nullptr);
    EXPECT_EQ(AI<BotAI>(orphan).thinkTimer, 0.0f);
    EXPECT_EQ(AI<BotAI>(orphan).seesHero, 0);
    EXPECT_EQ(AI<BotAI>(bot).seesHero, 1);

    // Without a hero the pass does nothing.
    delete CurrentHero;
    CurrentHero = nullptr;
    Ticks(30);
    EXPECT_NEAR(AI<BotAI>(bot).thinkTimer, 0.0f, 1e-6f);
}

}  // namespace
