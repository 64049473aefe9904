// The hero on foot, one logic tick at a time over the fake back end: keys,
// jump, landing damage, throws, turning, the view toggle and the hidden
// combination; and the hero's creation values and animation table.
#include <cmath>

#include <gtest/gtest.h>

#include <set>

#include "PlayTestSupport.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelState.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroControl.h"
#include "game/play/HeroController.h"
#include "game/play/HeroTick.h"
#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

namespace {

// The step length used throughout. Expected drive forces are a velocity difference divided by it,
// so one unit of speed asks for twenty units of force.
constexpr float dt = 0.05f;

// Member order matters here: world is built from fakes, so fakes is declared first and destroyed
// last. Each test changes globals such as LevelParams, SnowballPool and CurrentHero, and the
// fixture gives the next test a clean start.
struct OnFoot : ::testing::Test {
    FakeBackEndScope fakes;
    PlayWorld world{fakes, 2.0f};
    // Taken while the fixture is constructed, before a test body can write to LevelParams.Brakka.
    // TearDown copies it back.
    LevelParamValues savedParams = LevelParams;

    void SetUp() override {
        // The ground is the plane y = 0: every downward ray hits it.
        fakes.scene.ray = [](Vec3 from, Vec3 to) -> double {
            // The result is the fraction of the segment at which the hit lies, and anything above
            // 1, here 1.5, means no hit. A ray from y = 2 to y = -8 gives 2 / 10 = 0.2. The guard
            // leaves only rays that cross the plane, so the division below has a positive divisor.
            if (from.y <= 0.0f || to.y >= 0.0f) return 1.5;
            return from.y / (from.y - to.y);
        };
        Stand();
        // Each slot gets a fresh fake body, so a launch has something to push and the recorded
        // impulses start empty.
        for (Projectile& p : SnowballPool) {
            p = Projectile{};
            p.entity = fakes.scene.Make();
        }
    }
    void TearDown() override {
        // The pool is global and outlives the fixture, while its entities belong to fakes. The
        // slots are cleared before fakes is destroyed, or the next test would find dangling
        // pointers.
        for (Projectile& p : SnowballPool) p = Projectile{};
        LevelParams = savedParams;
    }
    // The body standing on the ground: centre 2 above y = 0.
    void Stand(float x = 0.0f, float z = 0.0f) {
        world.HeroBody()->Position = Vec3{x, 2.0f, z};
        // With no speed of its own the body needs the full target velocity, which makes the
        // expected force simply target / dt.
        world.HeroBody()->velocity = Vec3{0, 0, 0};
    }
    // Runs the control step alone and returns the application state it asks for. Storing that
    // state and stepping the physics is left to EndHeroTick.
    int32_t Tick() { return UpdateHeroOnFoot(dt); }
};

TEST(HeroCreation, StartValuesAndAnimationTable) {
    FakeBackEndScope fakes;
    PlayWorld world(fakes);
    const HeroController& hero = *CurrentHero;
    EXPECT_EQ(hero.state, HeroState::Standing);
    EXPECT_EQ(hero.health, LevelParams.Brakka.Health);
    // The timer starts full, so the first hit after creation costs health at once instead of
    // falling inside the delay.
    EXPECT_EQ(hero.hitTimer, LevelParams.Brakka.HitDelay);
    EXPECT_EQ(hero.bananas, 0u);
    EXPECT_EQ(hero.hasGun, 1);
    FakeEntity* mesh = world.HeroMesh();
    // This has to be an ASSERT: the lines below index up to entry 11, and a shorter table would be
    // read past its end.
    ASSERT_EQ(mesh->animations.size(), 14u);
    EXPECT_EQ(mesh->animations[0].first, "Stand");
    EXPECT_EQ(mesh->animations[6].first, "Jump");
    EXPECT_EQ(mesh->animations[6].second, std::make_pair(74, 80));
    EXPECT_EQ(mesh->animations[11].first, "GunDeath");
    EXPECT_EQ(mesh->animations[11].second, std::make_pair(169, 172));
    EXPECT_EQ(mesh->physicsMode, PhysicsGhost);
    EXPECT_TRUE(mesh->frozen);
    EXPECT_EQ(mesh->played.back(), "Stand");
    EXPECT_EQ(mesh->fps, 20.0f);
    EXPECT_FLOAT_EQ(world.HeroBody()->mass, 2.0f);
    HeroController lone;
    EXPECT_FALSE(lone.Attach(nullptr, 2.0f));
}

// PlayWorld has already made a hero, so the null pointers show that a refused CreateHero leaves
// none of the three globals pointing at an earlier one.
TEST(HeroCreation, RefusedWhenNoCreatureGroupSlotIsLeft) {
    FakeBackEndScope fakes;
    PlayWorld world(fakes);
    // Takes slots until a negative index reports that the table is full.
    while (CurrentWorld->AddCreatureGroup() >= 0) {
    }
    EXPECT_FALSE(CreateHero());
    EXPECT_EQ(CurrentHero, nullptr);
    EXPECT_EQ(HeroGroup, nullptr);
    EXPECT_EQ(HeroObject, nullptr);
}

TEST_F(OnFoot, MovementKeysSetTheTargetVelocity) {
    const float v = LevelParams.Brakka.MaxVelo;
    // A heading off the axes makes all four components differ from zero, so a swapped sine and
    // cosine or a wrong sign shows up. At 0 or a right angle some of these mistakes would cancel
    // out.
    const float h = 0.6f;
    const float sh = std::sin(h), ch = std::cos(h);
    // Sideways movement uses the heading turned by a quarter circle. For 0.6 this gives about
    // (0.825, -0.565), against (0.565, 0.825) for forward.
    const float ss = std::sin(h + 1.5707964f), cs = std::cos(h + 1.5707964f);
    struct Case {
        std::set<int> keys;
        float tx, tz;
        bool runs;
    } cases[] = {
        {{DIK_W}, v * sh, v * ch, true},
        {{DIK_S}, -v * sh, -v * ch, true},
        {{DIK_A}, -v * ss, -v * cs, true},
        {{DIK_D}, v * ss, v * cs, true},
        {{DIK_W, DIK_S}, 0.0f, 0.0f, true},  // still counts as moving
        {{DIK_W, DIK_D}, v * (sh + ss), v * (ch + cs), true},
    };
    for (const Case& c : cases) {
        // The previous case left the hero running, so position, velocity, heading and state are
        // all set again before the keys change.
        Stand();
        CurrentHero->heading = h;
        CurrentHero->state = HeroState::Standing;
        fakes.input.keys = c.keys;
        EXPECT_EQ(Tick(), StatePlaying);
        const Vec3 f = world.HeroBody()->force;
        // The force is (target - velocity) / dt with velocity 0. The tolerance is wide because
        // dividing by 0.05 also multiplies the rounding error by twenty.
        EXPECT_NEAR(f.x, c.tx / dt, 1e-2f);
        EXPECT_NEAR(f.y, 0.0f, 1e-6f);
        EXPECT_NEAR(f.z, c.tz / dt, 1e-2f);
        EXPECT_EQ(CurrentHero->state, HeroState::Running);
        EXPECT_EQ(world.HeroMesh()->played.back(), "Run");
        // The run animation is tied to MaxVelo, not to the speed actually reached: even W and S
        // together, with a target of zero, play it at this rate.
        EXPECT_FLOAT_EQ(world.HeroMesh()->fps, v * 0.25f);
    }
    fakes.input.keys = {DIK_W, DIK_D};
    Stand();
    Tick();
    const Vec3 f = world.HeroBody()->force;
    // The two directions are added without normalising, so a diagonal run is about 1.41 times as
    // fast as a straight one. Multiplying by dt turns the force back into a speed.
    EXPECT_NEAR(std::sqrt(f.x * f.x + f.z * f.z) * dt, v * std::sqrt(2.0f), 1e-2f);
}

// With no movement key on the ground, the horizontal velocity is set to exactly zero in a single
// tick; 30 and -4 do not fade out over several.
TEST_F(OnFoot, IdleStopsAndStands) {
    CurrentHero->state = HeroState::Running;
    world.HeroBody()->velocity = Vec3{30.0f, 0.0f, -4.0f};
    fakes.input.keys = {};
    Tick();
    EXPECT_EQ(CurrentHero->state, HeroState::Standing);
    EXPECT_EQ(world.HeroMesh()->played.back(), "Stand");
    EXPECT_EQ(world.HeroBody()->velocity.x, 0.0f);
    EXPECT_EQ(world.HeroBody()->velocity.z, 0.0f);
}

TEST_F(OnFoot, ArrowsTurnHeroAndCameraTogether) {
    CurrentHero->heading = 1.0f;
    // The camera looks from behind, so its yaw is the heading plus half a circle. Both must turn
    // by the same step to keep that offset.
    CurrentCamera->yaw = 1.0f + 3.1415927f;
    fakes.input.keys = {DIK_LEFT};
    Tick();
    // One tick turns by about 0.0628 radians, or 3.6 degrees. Left lowers the heading.
    EXPECT_FLOAT_EQ(CurrentHero->heading, 1.0f - 0.06283186f);
    EXPECT_NEAR(CurrentCamera->yaw, 1.0f + 3.1415927f - 0.06283186f, 1e-5f);
    EXPECT_FLOAT_EQ(HeroObject->rotation.y, CurrentHero->heading);
    // Both arrows are applied one after the other and cancel, so neither key has priority. A tiny
    // rounding difference is allowed.
    fakes.input.keys = {DIK_LEFT, DIK_RIGHT};
    const float before = CurrentHero->heading;
    Tick();
    EXPECT_NEAR(CurrentHero->heading, before, 1e-6f);
}

TEST_F(OnFoot, JumpLeavesTheGroundOnlyNearIt) {
    fakes.input.buttons = {0};
    fakes.input.keys = {DIK_W};
    Tick();
    EXPECT_EQ(CurrentHero->state, HeroState::Jumping);
    EXPECT_TRUE(HeroMotion.jumping);
    EXPECT_FALSE(HeroMotion.onGround);
    const Vec3 v = world.HeroBody()->velocity;
    EXPECT_FLOAT_EQ(v.y, LevelParams.Brakka.JumpVelo);
    // The take-off speed along the ground is MaxVelo scaled by LateralJump, and it is written to
    // the velocity directly. The heading is still 0, so W points along +z.
    EXPECT_NEAR(v.z, LevelParams.Brakka.LateralJump * LevelParams.Brakka.MaxVelo, 1e-3f);
    // The animation rate falls as the jump speed grows, so a higher jump plays more slowly and
    // fills its longer flight.
    EXPECT_FLOAT_EQ(world.HeroMesh()->fps, 100.0f / LevelParams.Brakka.JumpVelo);
    EXPECT_FALSE(world.HeroMesh()->looping);

    // In the air the drive force is scaled by AirMov and carries AirMov x V.
    world.HeroBody()->Position = Vec3{0.0f, 12.0f, 0.0f};
    // Rising at 30 and drifting at 10, with no key held, separates the two parts of the air force:
    // the vertical one shows only the carried velocity, the horizontal one also the braking.
    world.HeroBody()->velocity = Vec3{0.0f, 30.0f, 10.0f};
    fakes.input.buttons = {};
    fakes.input.keys = {};
    Tick();
    const float air = LevelParams.Brakka.AirMov;
    EXPECT_NEAR(world.HeroBody()->force.y, air * 30.0f, 1e-3f);
    // For z this is 10 + (0 - 10) / 0.05 = 10 - 200 = -190, times AirMov. The vertical axis has no
    // target, so only AirMov x 30 remains there.
    EXPECT_NEAR(world.HeroBody()->force.z, air * (10.0f + (0.0f - 10.0f) / dt), 1e-3f);

    // A jump starts only within 0.5 above the standing level.
    HeroMotion.jumping = false;
    CurrentHero->state = HeroState::Standing;
    // The standing level is 2.0, so 2.6 is 0.6 above it and just outside the range. The jumping
    // flag and the state were cleared first so that height alone can refuse the jump.
    world.HeroBody()->Position = Vec3{0.0f, 2.6f, 0.0f};
    world.HeroBody()->velocity = Vec3{0, 0, 0};
    fakes.input.buttons = {0};
    Tick();
    EXPECT_NE(CurrentHero->state, HeroState::Jumping);
}

TEST_F(OnFoot, JumpLandsAgain) {
    fakes.input.buttons = {0};
    Tick();
    ASSERT_TRUE(HeroMotion.jumping);
    fakes.input.buttons = {};
    // Up in the air for a few ticks, then back at the standing level.
    world.HeroBody()->Position = Vec3{0.0f, 8.0f, 0.0f};
    world.HeroBody()->velocity = Vec3{0.0f, 20.0f, 0.0f};
    // The body is put at 8 by hand, well clear of the ground, so these ticks must not end the
    // jump.
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_TRUE(HeroMotion.jumping);
    // Slightly above the level of 2.0 and falling: close enough to count as landed. The same tick
    // clears the jump, picks the standing state because no key is held, and stops the fall.
    world.HeroBody()->Position = Vec3{0.0f, 2.05f, 0.0f};
    world.HeroBody()->velocity = Vec3{0.0f, -20.0f, 0.0f};
    Tick();
    EXPECT_FALSE(HeroMotion.jumping);
    EXPECT_TRUE(HeroMotion.onGround);
    EXPECT_EQ(CurrentHero->state, HeroState::Standing);
    EXPECT_EQ(world.HeroBody()->velocity.y, 0.0f);
}

TEST_F(OnFoot, JumpSpeedOfZeroGivesAFiniteAnimationRate) {
    // The animation rate is 100 / JumpVelo, so zero is the value that would make it infinite.
    // TearDown restores the parameter.
    LevelParams.Brakka.JumpVelo = 0.0f;
    fakes.input.buttons = {0};
    Tick();
    EXPECT_EQ(CurrentHero->state, HeroState::Jumping);
    EXPECT_TRUE(std::isfinite(world.HeroMesh()->fps));
    EXPECT_GT(world.HeroMesh()->fps, 0.0f);
}

TEST_F(OnFoot, HardLandingsCostHealthAsComputed) {
    struct Case {
        float fallSpeed, fallDamage, vy;
        bool hard;
        float cost;
    } cases[] = {
        {100.0f, 0.1f, -137.5f, true, 13.0f},                                         // 130 x 0.1
        {90.0f, 0.1f, -99.9f, true, 9.0f},     {100.0f, 0.1f, -100.0f, true, 10.0f},  // exactly the threshold is hard
        {100.0f, 0.1f, -99.99f, false, 0.0f},                                         // slightly slower is not
        {100.0f, 0.5f, -250.0f, true, 125.0f},                                        // kills
    };
    for (const Case& c : cases) {
        LevelParams.Brakka.FallDamageSpeed = c.fallSpeed;
        LevelParams.Brakka.FallDamage = c.fallDamage;
        CurrentHero->health = 100.0f;
        // A hard landing sets the timer to 0, and a landing inside the delay costs nothing, so
        // without this refill only the first case would lose health.
        CurrentHero->hitTimer = LevelParams.Brakka.HitDelay;
        CurrentHero->state = HeroState::Standing;
        CurrentCamera->shake = 0.0f;
        world.HeroBody()->Position = Vec3{1.0f, 1.5f, 2.0f};  // just below the standing level
        world.HeroBody()->velocity = Vec3{3.0f, c.vy, 4.0f};
        fakes.input.keys = {};
        Tick();
        // Health is not held at zero: the last case takes 125 from 100 and must leave -25.
        EXPECT_NEAR(CurrentHero->health, 100.0f - c.cost, 1e-3f) << c.vy;
        if (c.hard) {
            EXPECT_FLOAT_EQ(CurrentCamera->shake, 0.2f);
            // The timer is still exactly 0 here because it grows in EndHeroTick, which this test
            // does not call.
            EXPECT_EQ(CurrentHero->hitTimer, 0.0f);
        } else {
            EXPECT_EQ(CurrentCamera->shake, 0.0f);
        }
        // A hard landing puts the body on the level; a soft one below it is
        // snapped just above it. Either way it stops falling.
        EXPECT_NEAR(world.HeroBody()->Position.y, c.hard ? 2.0f : 2.001f, 1e-4f) << c.vy;
        EXPECT_EQ(world.HeroBody()->velocity.y, 0.0f) << c.vy;
    }
    // The killing landing keeps its death animation through the rest of the tick.
    EXPECT_EQ(CurrentHero->state, HeroState::GunDying);
    // No key is held, so a tick that went on to choose a movement state after the death would have
    // ended on "Stand". This relies on the killing case being the last in the table.
    EXPECT_EQ(world.HeroMesh()->played.back(), "GunDeath");
    EXPECT_EQ(world.HeroMesh()->fps, 3.0f);
}

TEST_F(OnFoot, HardLandingWithinTheHitDelayOnlySnapsAndShakes) {
    // Less than HitDelay has passed since the last hit. The shake and the snap to the level do not
    // depend on the timer, only the loss of health does.
    CurrentHero->hitTimer = 0.5f;
    world.HeroBody()->Position = Vec3{0.0f, 1.0f, 0.0f};
    world.HeroBody()->velocity = Vec3{0.0f, -300.0f, 0.0f};
    Tick();
    EXPECT_EQ(CurrentHero->health, LevelParams.Brakka.Health);
    EXPECT_FLOAT_EQ(CurrentCamera->shake, 0.2f);
    EXPECT_NEAR(world.HeroBody()->Position.y, 2.0f, 1e-4f);
    EXPECT_EQ(world.HeroBody()->velocity.y, 0.0f);
}

TEST_F(OnFoot, GroundProbeTakesTheHighestHitAndKeepsTheLastWithoutOne) {
    // The second ray (offset +0.001 in x and z) finds a ledge at 1.0.
    fakes.scene.ray = [](Vec3 from, Vec3 to) -> double {
        // The body is at x = 0, so the first ray starts at 0 and finds the floor, while the second
        // starts at 0.001 and finds the ledge. The limit of 0.0005 lies halfway between them.
        const float ground = from.x > 0.0005f ? 1.0f : 0.0f;
        return (from.y - ground) / (from.y - to.y);
    };
    world.HeroBody()->Position = Vec3{0.0f, 10.0f, 0.0f};
    Tick();
    EXPECT_NEAR(HeroMotion.groundHeight, 1.0f, 1e-4f);
    // Now no ray hits anything. The height from the tick before must stay, and at y = 50 the body
    // is far above it, so the hero does not count as on the ground.
    fakes.scene.ray = [](Vec3, Vec3) { return 1.5; };
    world.HeroBody()->Position = Vec3{0.0f, 50.0f, 0.0f};
    Tick();
    EXPECT_NEAR(HeroMotion.groundHeight, 1.0f, 1e-4f);
    EXPECT_FALSE(HeroMotion.onGround);
}

TEST_F(OnFoot, SpaceThrowsASnowballAheadAndToTheLeft) {
    CurrentHero->heading = 0.0f;
    // A full timer lets the throw happen in the first tick instead of after a wait.
    HeroMotion.throwTimer = LevelParams.Brakka.SnowDelay;
    fakes.input.keys = {DIK_SPACE};
    Tick();
    EXPECT_EQ(CurrentHero->state, HeroState::Attacking);
    EXPECT_TRUE(HeroMotion.attacking);
    const Projectile& ball = SnowballPool[0];
    EXPECT_EQ(ball.active, 1);
    EXPECT_FLOAT_EQ(ball.life, 5.0f);
    // The ball starts at the body's centre (0, 2, 0) moved 5 ahead, 1 up and 1 to the left, which
    // gives (-1, 3, 5).
    EXPECT_NEAR(ball.position.x, -1.0f, 1e-5f);  // sin(-pi/2)
    EXPECT_NEAR(ball.position.y, 3.0f, 1e-5f);
    EXPECT_NEAR(ball.position.z, 5.0f, 1e-5f);
    EXPECT_NEAR(ball.direction.z, 1.0f, 1e-6f);
    EXPECT_NEAR(ball.direction.y, 0.001f, 1e-6f);
    FakeEntity* e = Fake(ball.entity);
    ASSERT_EQ(e->impulses.size(), 1u);
    EXPECT_NEAR(e->impulses[0].second.z, 100.0f, 1e-4f);
    EXPECT_FALSE(e->frozen);
    EXPECT_EQ(e->emissive["default"].g, 1.0f);
    // One press takes one slot, the first that is free.
    EXPECT_EQ(SnowballPool[1].active, 0);

    // While the animation runs nothing more is thrown; at its end the timer
    // restarts, and a further SnowDelay has to pass.
    Tick();
    EXPECT_EQ(SnowballPool[1].active, 0);
    // The fake mesh does not end an animation by itself, so the test reports the end and the next
    // tick reacts to it.
    world.HeroMesh()->animationFinished = true;
    Tick();
    EXPECT_FALSE(HeroMotion.attacking);
    // Space is still held, yet the tick that ends the throw does not start another.
    EXPECT_EQ(SnowballPool[1].active, 0);

    // Letting Space go makes the next press throw at once.
    fakes.input.keys = {};
    Tick();
    // Releasing Space sets the timer straight to its full value rather than letting it count up.
    EXPECT_FLOAT_EQ(HeroMotion.throwTimer, LevelParams.Brakka.SnowDelay);
}

TEST_F(OnFoot, NoFreeSnowballLaunchesNothing) {
    for (Projectile& p : SnowballPool) p.active = 1;
    HeroMotion.throwTimer = LevelParams.Brakka.SnowDelay;
    fakes.input.keys = {DIK_SPACE};
    Tick();
    EXPECT_EQ(CurrentHero->state, HeroState::Attacking);
    // The timer is reset to 0 by the throw and then grows by dt in the same tick. The animation
    // and the delay run as usual even though no ball leaves the hand.
    EXPECT_EQ(HeroMotion.throwTimer, 0.0f + dt);
    for (Projectile& p : SnowballPool) EXPECT_TRUE(Fake(p.entity)->impulses.empty());
}

// Holding the button for two ticks changes nothing, the tick that sees it released switches once,
// and the tick after must not switch back. The button state of the previous tick therefore has to
// be remembered.
TEST_F(OnFoot, RightClickTogglesTheViewOnRelease) {
    fakes.input.buttons = {1};
    Tick();
    EXPECT_FALSE(FirstPersonView);
    Tick();
    EXPECT_FALSE(FirstPersonView);
    fakes.input.buttons = {};
    Tick();
    EXPECT_TRUE(FirstPersonView);
    Tick();
    EXPECT_TRUE(FirstPersonView);
}

TEST_F(OnFoot, HiddenCombinationCompletesTheLevel) {
    BananaTotal = 7;
    CurrentHero->heading = 0.3f;
    // The left arrow is held as well, to show that the tick returns as soon as the combination is
    // found and before it handles turning.
    fakes.input.keys = {DIK_H, DIK_J, DIK_K, DIK_L, DIK_LEFT};
    EXPECT_EQ(Tick(), StateResults);
    EXPECT_EQ(CurrentHero->bananas, 7u);
    EXPECT_FLOAT_EQ(CurrentHero->heading, 0.3f);  // the turn after it is skipped
    // Three of the four do nothing.
    CurrentHero->bananas = 0;
    fakes.input.keys = {DIK_H, DIK_J, DIK_K};
    EXPECT_EQ(Tick(), StatePlaying);
    EXPECT_EQ(CurrentHero->bananas, 0u);
}

// Each key of the hidden combination alone does what no key does.
TEST_F(OnFoot, HiddenKeysAreUsedByNoOtherControl) {
    // Everything one tick can visibly change, gathered so that two ticks can be compared field by
    // field.
    struct Outcome {
        int32_t next;
        int32_t state;
        float heading;
        Vec3 force;
        size_t animations;
        int snowballs;
        uint32_t bananas;
    };
    // Puts the hero back to the same start before each tick, so that a difference between two
    // outcomes can come only from the keys.
    auto tickWith = [&](std::set<int> keys) {
        Stand();
        CurrentHero->heading = 0.3f;
        CurrentHero->bananas = 0;
        world.HeroBody()->force = Vec3{0, 0, 0};
        world.HeroMesh()->played.clear();
        // With a full timer a key that threw would do so in this very tick and raise the snowball
        // count.
        HeroMotion.throwTimer = LevelParams.Brakka.SnowDelay;
        fakes.input.keys = keys;
        Outcome o{};
        o.next = Tick();
        o.state = CurrentHero->state;
        o.heading = CurrentHero->heading;
        o.force = world.HeroBody()->force;
        o.animations = world.HeroMesh()->played.size();
        for (const Projectile& p : SnowballPool) o.snowballs += p.active;
        o.bananas = CurrentHero->bananas;
        return o;
    };
    // The comparison base is what a tick without keys does, not zeros, so the test does not depend
    // on how the idle hero behaves.
    const Outcome idle = tickWith({});
    for (int key : HiddenComboKeys) {
        SCOPED_TRACE(key);
        const Outcome o = tickWith({key});
        EXPECT_EQ(o.next, idle.next);
        EXPECT_EQ(o.state, idle.state);
        EXPECT_EQ(o.heading, idle.heading);
        EXPECT_EQ(o.force.x, idle.force.x);
        EXPECT_EQ(o.force.y, idle.force.y);
        EXPECT_EQ(o.force.z, idle.force.z);
        EXPECT_EQ(o.animations, idle.animations);
        EXPECT_EQ(o.snowballs, idle.snowballs);
        EXPECT_EQ(o.bananas, idle.bananas);
    }
    // The same tick with a control key held does differ.
    EXPECT_NE(tickWith({DIK_W}).force.z, idle.force.z);
}

TEST_F(OnFoot, EndHeroTickStepsOnceAndGrowsTheHitTimerToItsLimit) {
    CurrentHero->hitTimer = 0.0f;
    int ticks = 0;
    // The second condition ends the loop if the timer stops growing, so a failure shows as a wrong
    // count and not as a hang.
    while (CurrentHero->hitTimer < LevelParams.Brakka.HitDelay && ticks < 100) {
        EndHeroTick(StatePlaying, dt);
        ++ticks;
    }
    // After 30 additions of 0.05 the timer is still below HitDelay, and the 31st reaches it.
    EXPECT_EQ(ticks, 31);
    EXPECT_EQ(fakes.scene.steps.size(), 31u);
    const float reached = CurrentHero->hitTimer;
    EndHeroTick(StateResults, dt);
    // Growth stops once the limit is reached, so the timer keeps the value with which it got
    // there. It is not cut back to HitDelay.
    EXPECT_EQ(CurrentHero->hitTimer, reached);
    EXPECT_EQ(AppState, StateResults);
    world.HeroBody()->Position = Vec3{4, 5, 6};
    EndHeroTick(StatePlaying, dt);
    // The listener is taken from the body during the tick, after the position was set.
    EXPECT_EQ(ListenerPosition.x, 4.0f);
    EXPECT_EQ(ListenerPosition.z, 6.0f);
}

}  // namespace
