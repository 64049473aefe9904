// The car ride over the fake back end: entering, driving, leaving, a refused
// set-up and a ride that outlives its level.
#include <cmath>

#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelState.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

namespace {

// The expected forces below divide by this step, so a speed change of 10 gives 10 / 0.05 * 2.5 =
// 500.
constexpr float dt = 0.05f;

struct Ride : ::testing::Test {
    FakeBackEndScope fakes;
    PlayWorld world{fakes};
    WorldObject* car = nullptr;

    // Places the car at height 1 with heading 0.4 and the hero 8 units short of it along z; the
    // tests below derive their expected numbers from these values.
    void SetUp() override {
        ObjectGroup* group = world.AddObjects(1, ObjectKind::Car, "Textures/car.jpg");
        car = group->objects[0];
        car->mesh->Translate(10.0f, 1.0f, 20.0f);
        car->mesh->Rotate(0.0f, 0.4f, 0.0f);
        world.HeroBody()->Position = Vec3{10.0f, 2.0f, 12.0f};
    }
    // Looks the body up through CurrentRide on each call, so it needs a ride in progress. Tests
    // that check the body after the ride save the pointer first.
    FakeEntity* RideBody() { return Fake(CurrentRide->rideBody); }
};

TEST_F(Ride, SetupWithoutACarRefusesAndLeavesRidingClear) {
    CarRide ride;
    // Set beforehand so that the check below proves Setup clears the flag, not merely that it was
    // never set.
    Riding = true;
    EXPECT_FALSE(ride.Setup(nullptr));
    EXPECT_FALSE(Riding);
    EXPECT_EQ(ride.rideBody, nullptr);

    // An unchanged entity count shows that the refusal comes before a ride body is made.
    const size_t entities = fakes.scene.entities.size();
    EXPECT_FALSE(EnterCarRide(nullptr));
    EXPECT_FALSE(Riding);
    EXPECT_EQ(CurrentRide, nullptr);
    EXPECT_EQ(fakes.scene.entities.size(), entities);
    EXPECT_FALSE(world.HeroBody()->frozen);  // the hero was not parked
    EXPECT_FLOAT_EQ(world.HeroBody()->Position.y, 2.0f);
}

TEST_F(Ride, EnteringParksTheHeroAndBuildsTheRideBody) {
    ASSERT_TRUE(EnterCarRide(car));
    EXPECT_TRUE(Riding);
    ASSERT_NE(CurrentRide, nullptr);
    EXPECT_EQ(fakes.scene.ellipsoids.back().x, 14.0f);
    EXPECT_FLOAT_EQ(RideBody()->Position.y, 8.0f);  // 7 above the car
    EXPECT_FLOAT_EQ(CurrentRide->heading, 0.4f);
    EXPECT_TRUE(RideBody()->frictionless);
    EXPECT_FLOAT_EQ(RideBody()->mass, 5.0f);
    EXPECT_EQ(Fake(car->mesh)->physicsMode, PhysicsGhost);
    // The hero waits far below the level, and freezing the body keeps it from falling further.
    EXPECT_FLOAT_EQ(world.HeroBody()->Position.y, -3000.0f);
    EXPECT_TRUE(world.HeroBody()->frozen);
    EXPECT_EQ(CurrentHero->state, HeroState::Standing);
    EXPECT_FLOAT_EQ(CurrentCamera->distance, 20.0f);
    // Camera yaw is heading plus pi, so the camera faces the way the car does.
    EXPECT_FLOAT_EQ(CurrentCamera->yaw, 0.4f + 3.1415927f);
}

TEST_F(Ride, WSADDriveAndSteer) {
    ASSERT_TRUE(EnterCarRide(car));
    const float h = CurrentRide->heading;
    fakes.input.keys = {DIK_W};
    EXPECT_EQ(UpdateCarRide(dt), StatePlaying);
    // With the body at rest, W asks for speed 400 along the heading: 400 / 0.05 * 2.5 = 20000,
    // split over x and z by the sine and cosine of 0.4.
    EXPECT_NEAR(RideBody()->force.x, 400.0f * std::sin(h) / dt * 2.5f, 1e-1f);
    EXPECT_NEAR(RideBody()->force.z, 400.0f * std::cos(h) / dt * 2.5f, 1e-1f);

    // S wins over W: the force opposes the velocity of 10 and is -500 on x, whatever the heading.
    fakes.input.keys = {DIK_W, DIK_S};  // braked toward standstill
    RideBody()->velocity = Vec3{10.0f, 0.0f, 0.0f};
    UpdateCarRide(dt);
    EXPECT_NEAR(RideBody()->force.x, -10.0f / dt * 2.5f, 1e-2f);

    // One update with A takes 0.15707964 off the heading, which is pi * 0.05, and the car model
    // turns with it.
    fakes.input.keys = {DIK_A};
    UpdateCarRide(dt);
    EXPECT_FLOAT_EQ(CurrentRide->heading, h - 0.15707964f);
    EXPECT_FLOAT_EQ(car->rotation.y, CurrentRide->heading);
    // Naming D twice still steers by one step, which exactly undoes the A step above.
    fakes.input.keys = {DIK_D, DIK_D};
    UpdateCarRide(dt);
    EXPECT_FLOAT_EQ(CurrentRide->heading, h);

    // At 600 or more W does nothing, but steering and braking still work.
    RideBody()->velocity = Vec3{0.0f, 0.0f, 600.0f};
    fakes.input.keys = {DIK_W, DIK_A};
    UpdateCarRide(dt);
    // The full braking force, -600 / 0.05 * 2.5 = -30000, applies although W is held.
    EXPECT_NEAR(RideBody()->force.z, -600.0f / dt * 2.5f, 1e-1f);
    EXPECT_FLOAT_EQ(CurrentRide->heading, h - 0.15707964f);

    // The car follows the ride body; the camera sits behind it.
    RideBody()->Position = Vec3{50.0f, 14.0f, 60.0f};
    // Clears the speed left from the step above before the following is checked.
    RideBody()->velocity = Vec3{0, 0, 0};
    fakes.input.keys = {};
    UpdateCarRide(dt);
    EXPECT_FLOAT_EQ(car->position.x, 50.0f);
    EXPECT_FLOAT_EQ(car->position.z, 60.0f);
    // 17 is the body's height of 14 plus a lift of 3; the rest is the riding distance of 20 back
    // along the view direction.
    EXPECT_NEAR(CurrentCamera->position.y, 17.0f - 20.0f * CurrentCamera->forward.y, 1e-4f);
}

TEST_F(Ride, AnotherClickLeavesOnItsRelease) {
    ASSERT_TRUE(EnterCarRide(car));
    // Saved now because CurrentRide is null once the ride has ended; afterwards the pointer is
    // only compared, not followed.
    Entity* rideBody = CurrentRide->rideBody;
    RideBody()->Position = Vec3{30.0f, 14.0f, 40.0f};
    // The first update sees the press and the second sees it held. Only the update after the
    // release ends the ride.
    fakes.input.buttons = {0};
    UpdateCarRide(dt);
    UpdateCarRide(dt);  // held: still driving
    EXPECT_TRUE(Riding);
    // Copied before the release, since the expected exit spot uses the camera's axes as they were
    // while riding.
    const Vec3 r = CurrentCamera->right;
    fakes.input.buttons = {};
    UpdateCarRide(dt);
    EXPECT_FALSE(Riding);
    EXPECT_EQ(CurrentRide, nullptr);
    EXPECT_FALSE(fakes.scene.Alive(rideBody));
    EXPECT_EQ(Fake(car->mesh)->physicsMode, PhysicsDynamic);
    const Vec3 p = world.HeroBody()->Position;
    // The hero steps out 10.5 units from the ride body, against the camera's right axis and at the
    // body's own height.
    EXPECT_NEAR(p.x, 30.0f - 10.5f * r.x, 1e-4f);
    EXPECT_NEAR(p.y, 14.0f, 1e-4f);
    EXPECT_NEAR(p.z, 40.0f - 10.5f * r.z, 1e-4f);
    EXPECT_FALSE(world.HeroBody()->frozen);
    EXPECT_FLOAT_EQ(CurrentHero->heading, 0.4f);
    EXPECT_FLOAT_EQ(CurrentCamera->distance, 10.0f);
    // 10 behind at the body's own height (no lift) until the next follow.
    EXPECT_NEAR(CurrentCamera->position.y, p.y - 10.0f * CurrentCamera->forward.y, 1e-4f);
}

TEST_F(Ride, HiddenCombinationCompletesTheLevelWhileRiding) {
    ASSERT_TRUE(EnterCarRide(car));
    // Three bananas exist and none were picked up, so the hero's count of 3 below shows that the
    // shortcut credits the whole total.
    BananaTotal = 3;
    fakes.input.keys = {DIK_H, DIK_J, DIK_K, DIK_L};
    EXPECT_EQ(UpdateCarRide(dt), StateResults);
    EXPECT_EQ(CurrentHero->bananas, 3u);
}

TEST_F(Ride, EndingARideDestroysItsBodyAndFreesTheCar) {
    ASSERT_TRUE(EnterCarRide(car));
    Entity* rideBody = CurrentRide->rideBody;
    // Ends the ride directly, with no click or update, as the set-up and teardown of PlayWorld do.
    EndCarRide();
    EXPECT_FALSE(Riding);
    EXPECT_EQ(CurrentRide, nullptr);
    EXPECT_FALSE(fakes.scene.Alive(rideBody));
    EXPECT_EQ(Fake(car->mesh)->physicsMode, PhysicsDynamic);
}

TEST_F(Ride, RidingWithoutARideGoesBackOnFoot) {
    // The flag alone is set, so CurrentRide stays null. The update must recover by unfreezing the
    // hero and moving it to the start position, here at height 5.
    Riding = true;
    CurrentWorld->startPosition = Vec3{1.0f, 5.0f, 2.0f};
    world.HeroBody()->frozen = true;
    EXPECT_EQ(UpdateCarRide(dt), StatePlaying);
    EXPECT_FALSE(Riding);
    EXPECT_FALSE(world.HeroBody()->frozen);
    EXPECT_FLOAT_EQ(world.HeroBody()->Position.y, 5.0f);
}

}  // namespace
