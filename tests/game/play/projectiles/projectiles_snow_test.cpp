// The projectile pools and the snow: flight and expiry on the real physics
// scene (no device: the scene needs none for bodies), and the snow's batches,
// ageing and fading against a recording drawer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <memory>

#include "RendererD3D.h"
#include "SceneD3D.h"
#include "game/config/LevelParams.h"
#include "game/play/ChaseCamera.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/shell/ShellState.h"
#include "platform/crt/crt_rand.h"
#include "BackEndFakes.h"
#include "tests/game/assets/ModelFixtures.h"

namespace {

// Builds the real renderer without a device and the real physics scene, and points the game's
// globals at them. Only drawing goes to a fake, which records textures and sprites.
class PlayPiecesTest : public ::testing::Test {
protected:
    std::unique_ptr<RendererD3D> renderer;
    // AttachRenderer takes the address of a renderer pointer, so that pointer is a member and
    // lives as long as the scene does.
    Renderer* owner = nullptr;
    SceneD3D* scene = nullptr;
    FakeDrawer drawer;

    void SetUp() override {
        renderer = std::make_unique<RendererD3D>(nullptr);
        owner = renderer.get();
        scene = new SceneD3D(renderer.get());
        scene->AttachRenderer(&owner);
        scene->SetGravity(0, -10, 0);
        GameRenderer = renderer.get();
        GameScene = scene;
        GameDrawer = &drawer;
        // Tests overwrite single parameters, so each one starts from the defaults and from the
        // same random seed.
        LevelParams = LevelParamValues();
        crt::srand(1);
    }
    // Takes things down in order of dependence: entities while their scene exists, then the snow,
    // then the scene. The renderer goes last, with the fixture itself.
    void TearDown() override {
        for (Projectile* pool : {SnowballPool, RocketPool})
            for (int i = 0; i < kProjectilePoolSize; ++i) {
                scene->DestroyEntity(pool[i].entity);
                // CreateSnowballPool keeps entities it finds in the slots, so a pointer left here
                // would carry a destroyed entity into the next test.
                pool[i] = Projectile();
            }
        delete CurrentSnow;
        CurrentSnow = nullptr;
        delete scene;
        GameScene = nullptr;
        GameDrawer = nullptr;
        GameRenderer = nullptr;
    }
    // Idle projectiles wait at (0, -3000, 0), far below the level. The call also reports a
    // rotation, which goes to scratch and is not used.
    static bool Parked(Entity* e) {
        const Vec3 p = e->GetPositionAndRotation(&scratch);
        return std::fabs(p.x) < 1e-3f && std::fabs(p.y + 3000.0f) < 1e-3f && std::fabs(p.z) < 1e-3f;
    }
    static Vec3 scratch;
};
Vec3 PlayPiecesTest::scratch;

TEST_F(PlayPiecesTest, SnowballPoolIsMadeParkedAndInactive) {
    CreateSnowballPool();
    EXPECT_EQ(drawer.textures[kSnowballTexture], "Textures/snowball.jpg");
    for (const Projectile& p : SnowballPool) {
        ASSERT_NE(p.entity, nullptr);
        EXPECT_EQ(p.active, 0);
        EXPECT_TRUE(Parked(p.entity));
    }
    // A second call keeps the entities it already has.
    Entity* first = SnowballPool[0].entity;
    CreateSnowballPool();
    EXPECT_EQ(SnowballPool[0].entity, first);
}

TEST_F(PlayPiecesTest, ThrownSnowballFliesThenParksAfterFiveSeconds) {
    CreateSnowballPool();
    Projectile& ball = SnowballPool[0];
    // A launch as the hero gives it: placed, pushed, active with 5 s of life.
    ball.entity->SetFrozen(false);
    ball.entity->ResetTransform();
    ball.entity->Translate(0, 10, 0);
    // An initial speed of 30 along x, so the flight can be told from the park, where x is 0.
    ball.entity->SetVelocity(30, 5, 0);
    ball.active = 1;
    ball.life = kSnowballLife;

    int ticks = 0;
    float furthest = 0;
    // The limit of 1000 ends the loop if the ball does not expire, so the count below fails
    // instead of the test hanging.
    while (ball.active && ticks < 1000) {
        // The physics moves the ball and UpdateSnowballs only counts down its life, so both have
        // to run in each tick.
        scene->Step(0.05f);
        UpdateSnowballs(0.05f);
        ++ticks;
        // Read only while the ball is active, because the update that ends its life has already
        // moved it back to the park.
        if (ball.active) furthest = std::max(furthest, ball.entity->GetPositionAndRotation(&scratch).x);
    }
    EXPECT_EQ(ticks, 100);       // 5 s of 0.05 s ticks
    EXPECT_GT(furthest, 10.0f);  // it flew on the physics
    EXPECT_TRUE(Parked(ball.entity));
    EXPECT_LE(ball.life, 0.0f);  // keeps its last value
    // The others never moved from the park.
    EXPECT_TRUE(Parked(SnowballPool[1].entity));
}

TEST_F(PlayPiecesTest, RocketsStayParkedAndAreNeverDrawn) {
    // The rocket model in a folder of the test's own.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The process id keeps test runs at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brakka_rockets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Objects");
    // The rocket model is opened by a relative path, so the working directory has to be this
    // folder while the pool is created.
    std::filesystem::current_path(folder);
    // A tetrahedron, four corners and four faces, is enough of a solid model for the loader.
    const Bytes tetra = VertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) +
                        FaceList({{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}}, FaceMaterial("metal", {0, 1, 2, 3}));
    WriteFile("Objects/rocket.3ds", Main3ds(Material("metal", 200, 200, 200) + Object("rocket", tetra)));
    CreateRocketPool();
    // The directory is restored before the folder is removed, so the process does not stay in a
    // deleted one and later relative paths still work.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(drawer.textures[kRocketTexture], "Textures/rocket.bmp");
    for (const Projectile& p : RocketPool) {
        ASSERT_NE(p.entity, nullptr);
        EXPECT_EQ(p.active, 0);
        EXPECT_TRUE(Parked(p.entity));
    }
    // An idle rocket knocked off the park goes back at the next update and the
    // next draw.
    RocketPool[3].entity->ResetTransform();
    RocketPool[3].entity->Translate(5, 6, 7);
    UpdateRockets(0.05f);
    EXPECT_TRUE(Parked(RocketPool[3].entity));
    RocketPool[3].entity->Translate(5, 6, 7);
    DrawProjectiles();
    EXPECT_TRUE(Parked(RocketPool[3].entity));

    // The draw pass draws the active rocket only (fakes stand in for two).
    FakeScene fakes;
    // The real entities are set aside because TearDown destroys whatever is in the slots through
    // the real scene. The fakes belong to a local FakeScene and must be out of the pool by then.
    Entity* kept[2] = {RocketPool[0].entity, RocketPool[1].entity};
    FakeEntity* idle = fakes.Make();
    FakeEntity* flying = fakes.Make();
    RocketPool[0].entity = idle;
    RocketPool[1].entity = flying;
    RocketPool[1].active = 1;
    DrawProjectiles();
    // The idle one is still handled in the draw pass, since that pass parks it, but it is not
    // drawn.
    EXPECT_EQ(idle->draws, 0);
    EXPECT_EQ(flying->draws, 1);
    RocketPool[0].entity = kept[0];
    RocketPool[1].entity = kept[1];
}

TEST_F(PlayPiecesTest, ActiveRocketIsPushedTowardItsCruisingVelocity) {
    // A plain sphere replaces the model, so this test needs no file.
    RocketPool[0].entity = scene->CreateSphere(1.0f);
    Projectile& rocket = RocketPool[0];
    rocket.entity->SetPhysicsMode(PhysicsGhost);
    rocket.entity->SetMass(2.0f, 1, 1, 1);
    LevelParams.World.BulletMass = 2.0f;
    LevelParams.World.BulletVelo = 100.0f;
    rocket.direction = {1, 0, 0};
    rocket.active = 1;
    // Enough for two ticks of 0.05: the first still pushes the rocket, the second uses up its life
    // and parks it.
    rocket.life = 0.1f;
    UpdateRockets(0.05f);
    // (T - V) / dt * mass * 0.5 with T = (100, 0, 0) and V = 0.
    const Vec3 f = rocket.entity->GetForce();
    // 100 / 0.05 = 2000, times mass 2, times 0.5, gives 2000. The scene is not stepped in between,
    // so V is still 0.
    EXPECT_NEAR(f.x, 100.0f / 0.05f * 2.0f * 0.5f, 1e-2);
    EXPECT_EQ(rocket.active, 1);
    UpdateRockets(0.05f);
    EXPECT_EQ(rocket.active, 0);
    EXPECT_TRUE(Parked(rocket.entity));
}

// ---------------------------------------------------------------- snow

class SnowTest : public PlayPiecesTest {
protected:
    ChaseCamera* camera = nullptr;
    void SetUp() override {
        PlayPiecesTest::SetUp();
        camera = new ChaseCamera(renderer.get());
        // The target lies distance along forward from the position: (10, 0, 20) + 5 x (0, 0, 1) =
        // (10, 0, 25). The snow is centred on that point, not on the camera.
        camera->position = {10, 0, 20};
        camera->forward = {0, 0, 1};
        camera->distance = 5;
        CurrentCamera = camera;
    }
    void TearDown() override {
        // The global is cleared before the camera is deleted, so it does not point at freed memory
        // while the base class tears down the rest.
        CurrentCamera = nullptr;
        delete camera;
        PlayPiecesTest::TearDown();
    }
};

TEST_F(SnowTest, DefaultsAddOneBatchPerTickUpToAThousand) {
    CreateSnow();
    ASSERT_NE(CurrentSnow, nullptr);
    EXPECT_EQ(drawer.textures[700], "Particles/snowflake.bmp");
    int previous = 0;
    // 400 ticks are 20 seconds, long enough for new and dying flakes to settle near a steady
    // number.
    for (int tick = 0; tick < 400; ++tick) {
        CurrentSnow->Update(0.05f);
        const int live = CurrentSnow->system->LiveCount();
        EXPECT_LE(live, 1000);
        // Checks the growth per tick, so two batches in one tick would fail even while the total
        // is still low.
        EXPECT_LE(live - previous, 10);  // one batch of numAdd at most
        previous = live;
    }
    EXPECT_GT(previous, 500);
    // The centre follows the camera's target, raised by heightAbove.
    EXPECT_FLOAT_EQ(CurrentSnow->system->centre.x, 10);
    // The target is at height 0, so 50 is the raise alone.
    EXPECT_FLOAT_EQ(CurrentSnow->system->centre.y, 50);
    EXPECT_FLOAT_EQ(CurrentSnow->system->centre.z, 25);
}

TEST_F(SnowTest, FlakesFallFadeAndDieByTheirLife) {
    LevelParams.Snow.numAdd = 1;
    // An interval this long keeps Update from adding a batch during the test, so the flake spawned
    // by hand stays the only one.
    LevelParams.Snow.addInterval = 100;
    CurrentSnow = new SnowEffect("Particles/snowflake.bmp", 1, 2, 70, 10, 40, 50);
    CurrentSnow->system->Spawn();
    SnowParticle* flake = CurrentSnow->system->particles[0];
    ASSERT_NE(flake, nullptr);
    EXPECT_GE(flake->size, 1.0f);
    EXPECT_LT(flake->size, 2.0f);
    EXPECT_LE(std::fabs(flake->position.x), 40.0f);
    // The random life and speed are replaced by round numbers, so the results can be worked out:
    // 10 ticks x 0.05 x 10 = 5 units of fall.
    flake->life = 1.0f;
    flake->speed = 10.0f;
    const float y0 = flake->position.y;
    for (int i = 0; i < 10; ++i) CurrentSnow->Update(0.05f);
    ASSERT_EQ(CurrentSnow->system->particles[0], flake);
    EXPECT_NEAR(flake->position.y, y0 - 5.0f, 1e-3);
    // Halfway through its life: alpha and each colour component 127.
    drawer.sprites.clear();
    CurrentSnow->Draw();
    ASSERT_EQ(drawer.sprites.size(), 1u);
    // Half the life is left, and 0.5 x 255 = 127.5 is cut to 127, or 0x7F, in all four bytes. The
    // colour fades together with the alpha.
    EXPECT_EQ(drawer.Color, 0x7F7F7F7Fu);
    // These ten ticks bring the age to the life of 1.0, where the flake is removed and its slot
    // set to null.
    for (int i = 0; i < 10; ++i) CurrentSnow->Update(0.05f);
    EXPECT_EQ(CurrentSnow->system->particles[0], nullptr);
}

TEST_F(SnowTest, AFlakeInAFreedSlotStartsItsLifeAfresh) {
    LevelParams.Snow.numAdd = 1;
    LevelParams.Snow.addInterval = 100;
    CurrentSnow = new SnowEffect("Particles/snowflake.bmp", 1, 2, 70, 10, 40, 50);
    SnowSystem& s = *CurrentSnow->system;
    ASSERT_TRUE(s.Spawn());
    ASSERT_TRUE(s.Spawn());
    // The first flake dies within the ten ticks, which cover 0.5 seconds, while the second
    // outlives them by far. That leaves a gap in front of a live flake.
    s.particles[0]->life = 0.3f;
    s.particles[1]->life = 100.0f;
    for (int i = 0; i < 10; ++i) CurrentSnow->Update(0.05f);
    ASSERT_EQ(s.particles[0], nullptr);
    ASSERT_NE(s.particles[1], nullptr);
    const float fall = s.particles[1]->position.y;
    // The first free slot takes the next flake: new, at the spawn height.
    ASSERT_TRUE(s.Spawn());
    ASSERT_NE(s.particles[0], nullptr);
    EXPECT_EQ(s.particles[0]->age, 0.0f);
    // The new flake starts at the height of the centre, not where the dead one had fallen to.
    EXPECT_EQ(s.particles[0]->position.y, s.centre.y);
    EXPECT_NE(s.particles[0], s.particles[1]);
    EXPECT_EQ(s.LiveCount(), 2);
    // The other flake went on as it was.
    EXPECT_FLOAT_EQ(s.particles[1]->age, 0.5f);
    // Filling the free slot must not move or age its neighbour, so the height is compared exactly.
    EXPECT_EQ(s.particles[1]->position.y, fall);
}

TEST_F(SnowTest, OddParametersNeitherDivideByZeroNorFlood) {
    const struct {
        int32_t numAdd;
        float lifeMax, sizeMin, sizeMax, speedMax;
        int maxLive;
    } cases[] = {
        {0, 10, 1, 2, 70, 0},   // no flakes ever
        {-1, 10, 1, 2, 70, 0},  // a negative count adds nothing
        {2000000000, 10, 1, 2, 70, 1000},
        {10, 0, 1, 1, 0, 0},  // zero bounds: flakes of life 0 die in their own tick
    };
    for (const auto& c : cases) {
        LevelParams.Snow.numAdd = c.numAdd;
        // Far shorter than a tick, so a batch is due in every update and the count alone decides
        // how many flakes appear.
        LevelParams.Snow.addInterval = 0.001f;
        // A bound of 0 would make the range of a random draw empty, and a remainder by zero is
        // undefined. Equal sizes of 1 and 1 give such a range as well.
        SnowEffect snow("Particles/snowflake.bmp", c.sizeMin, c.sizeMax, c.speedMax, c.lifeMax, 40, 50);
        for (int tick = 0; tick < 3; ++tick) snow.Update(0.05f);
        // Two thousand million requested flakes must stop at the 1000 slots, within the same three
        // ticks.
        EXPECT_LE(snow.system->LiveCount(), c.maxLive) << c.numAdd;
    }
}

TEST_F(SnowTest, SpawnDrawsFollowTheProcessGenerator) {
    SnowEffect snow("Particles/snowflake.bmp", 1, 2, 70, 10, 40, 50);
    // Seeded after the effect is built, so draws made during construction would not shift the
    // sequence.
    crt::srand(1);
    snow.system->Spawn();
    // The same seed replays the same numbers, so the order of the draws is part of what is tested:
    // life, then size, then speed.
    crt::srand(1);
    // Each draw is a remainder in thousandths of the range: a life up to 10 uses 10000, a size
    // span of 2 - 1 uses 1000 on top of the minimum, and a speed up to 70 uses 70000.
    const float life = (crt::rand() % 10000) * 0.001f;
    const float size = (crt::rand() % 1000) * 0.001f + 1.0f;
    const float speed = (crt::rand() % 70000) * 0.001f;
    const SnowParticle* flake = snow.system->particles[0];
    EXPECT_FLOAT_EQ(flake->life, life);
    EXPECT_FLOAT_EQ(flake->size, size);
    EXPECT_FLOAT_EQ(flake->speed, speed);
}

}  // namespace
