// The chase camera: axes, yaw wrapping, mouse look, view toggle, follow and
// the shake of the eye.
#include <cmath>
#include <cstdlib>
#include <limits>

#include <unistd.h>

#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"

namespace {

constexpr float kTurn = 6.2831855f;

void ExpectVec(Vec3 v, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(ChaseCameraAxes, ForwardUpRightFromYawAndPitch) {
    struct Case {
        float yaw, pitch;
        Vec3 forward, up, right;
    } cases[] = {
        {0.0f, 0.0f, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
        // yaw = heading + pi: a hero with heading 0 faces +z, and so does the camera.
        {3.1415927f, 0.0f, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        {3.1415927f + 1.5707964f, 0.0f, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        // Positive pitch looks up.
        {3.1415927f, 0.5f, {0, std::sin(0.5f), std::cos(0.5f)}, {0, std::cos(0.5f), -std::sin(0.5f)}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        ChaseCamera cam(nullptr);
        cam.yaw = c.yaw;
        cam.pitch = c.pitch;
        cam.UpdateAxes();
        ExpectVec(cam.forward, c.forward.x, c.forward.y, c.forward.z);
        ExpectVec(cam.up, c.up.x, c.up.y, c.up.z);
        ExpectVec(cam.right, c.right.x, c.right.y, c.right.z);
    }
}

TEST(ChaseCameraWrap, BringsEveryYawIntoOneTurn) {
    struct Case {
        float in, out;
    } exact[] = {
        {-0.1f, 6.1831856f}, {6.4f, 0.11681461f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {kTurn, kTurn},
    };
    for (const Case& c : exact) {
        ChaseCamera cam(nullptr);
        cam.yaw = c.in;
        cam.WrapYaw();
        EXPECT_FLOAT_EQ(cam.yaw, c.out) << c.in;
    }
    // Huge and non-finite yaws (the start heading comes from the level file)
    // end at once inside the turn. A loop of whole turns would never end on
    // them, so they run first in a child process with an alarm: a hang fails
    // here within seconds instead of stalling the run.
    const float odd[] = {1e30f,
                         -1e30f,
                         3.4e38f,
                         123456789.0f,
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EXIT(
        {
            alarm(10);
            for (float in : odd) {
                ChaseCamera cam(nullptr);
                cam.yaw = in;
                cam.WrapYaw();
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "WrapYaw did not return for a huge or non-finite yaw";
    for (float in : odd) {
        ChaseCamera cam(nullptr);
        cam.yaw = in;
        cam.WrapYaw();
        EXPECT_GE(cam.yaw, 0.0f) << in;
        EXPECT_LE(cam.yaw, kTurn) << in;
    }
}

struct MouseLook : ::testing::Test {
    FakeBackEndScope fakes;
    PlayWorld world{fakes};
    void SetUp() override {
        UserSettings.MouseSensitivity = 0.5f;
        FootPitch = 0.0f;
        RidingPitch = 0.0f;
    }
};

TEST_F(MouseLook, TurnsHeroAndCameraTogetherAndClampsPitch) {
    ChaseCamera& cam = *CurrentCamera;
    CurrentHero->heading = 0.25f;
    cam.yaw = 0.25f + 3.1415927f;
    fakes.input.MouseDeltaX = 20;  // right
    fakes.input.MouseDeltaY = 10;  // down
    cam.MouseLookOnFoot(*CurrentHero, fakes.input);
    const float turn = 20.0f * 0.5f * 0.03141593f;
    EXPECT_FLOAT_EQ(CurrentHero->heading, 0.25f + turn);
    EXPECT_FLOAT_EQ(HeroObject->rotation.y, CurrentHero->heading);
    EXPECT_NEAR(cam.yaw, 0.25f + 3.1415927f + turn, 1e-5f);
    EXPECT_FLOAT_EQ(FootPitch, -10.0f * 0.5f * 0.0062831854f);
    EXPECT_FLOAT_EQ(cam.pitch, FootPitch);
    EXPECT_LT(cam.forward.y, 0.0f);  // mouse down looks down

    fakes.input.MouseDeltaX = 0;
    fakes.input.MouseDeltaY = 100000;
    cam.MouseLookOnFoot(*CurrentHero, fakes.input);
    EXPECT_EQ(FootPitch, -0.7853982f);
    fakes.input.MouseDeltaY = -100000;
    cam.MouseLookOnFoot(*CurrentHero, fakes.input);
    EXPECT_EQ(FootPitch, 0.7853982f);
}

TEST_F(MouseLook, RidingTurnsOnlyTheCamera) {
    ChaseCamera& cam = *CurrentCamera;
    CurrentHero->heading = 1.0f;
    cam.yaw = 1.0f;
    fakes.input.MouseDeltaX = -10;
    fakes.input.MouseDeltaY = 1000;
    cam.MouseLookRiding(fakes.input);
    EXPECT_FLOAT_EQ(CurrentHero->heading, 1.0f);
    EXPECT_NEAR(cam.yaw, 1.0f - 10 * 0.5f * 0.03141593f, 1e-6f);
    EXPECT_EQ(RidingPitch, -0.7853982f);
    EXPECT_EQ(FootPitch, 0.0f);
}

// A sensitivity that is no finite number (none the settings reader gives
// today) or a huge one never makes the pitch or the heading a NaN or an
// infinity: a pitch that is not a number stays as it was, an endless one is
// held at the limit, and a turn that leaves the float range is not made.
TEST_F(MouseLook, PitchAndHeadingStayFiniteWhateverTheSensitivity) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float sensitivity;
        int dx, dy;
    } cases[] = {{inf, 0, 0}, {-inf, 0, 0},    {nan, 0, 0},     {inf, 3, -4},
                 {nan, 3, 4}, {3.4e38f, 0, 0}, {3.4e38f, 2, 2}, {-3.4e38f, -2, -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sensitivity << " " << c.dx << " " << c.dy);
        ChaseCamera& cam = *CurrentCamera;
        UserSettings.MouseSensitivity = c.sensitivity;
        FootPitch = 0.25f;
        RidingPitch = -0.25f;
        CurrentHero->heading = 1.0f;
        cam.yaw = 1.0f + 3.1415927f;
        fakes.input.MouseDeltaX = c.dx;
        fakes.input.MouseDeltaY = c.dy;
        cam.MouseLookOnFoot(*CurrentHero, fakes.input);
        EXPECT_TRUE(std::isfinite(CurrentHero->heading));
        EXPECT_TRUE(std::isfinite(HeroObject->rotation.y));
        EXPECT_TRUE(std::isfinite(cam.yaw));
        EXPECT_LE(std::fabs(FootPitch), 0.7853982f);
        EXPECT_EQ(cam.pitch, FootPitch);
        EXPECT_TRUE(std::isfinite(cam.forward.x) && std::isfinite(cam.forward.y) && std::isfinite(cam.forward.z));
        if (c.dy == 0 || c.sensitivity != c.sensitivity) {
            EXPECT_EQ(FootPitch, 0.25f);
        }

        cam.MouseLookRiding(fakes.input);
        EXPECT_LE(std::fabs(RidingPitch), 0.7853982f);
        EXPECT_EQ(cam.pitch, RidingPitch);
        EXPECT_TRUE(std::isfinite(cam.up.x) && std::isfinite(cam.up.y) && std::isfinite(cam.up.z));
        if (c.dy == 0 || c.sensitivity != c.sensitivity) {
            EXPECT_EQ(RidingPitch, -0.25f);
        }
    }
}

TEST_F(MouseLook, TwoToggleClicksRestoreTheNearPlane) {
    LevelParams.Camera.Near = 2.0f;
    CurrentCamera->ToggleView();
    EXPECT_TRUE(FirstPersonView);
    CurrentCamera->ToggleView();
    EXPECT_FALSE(FirstPersonView);
    ASSERT_EQ(fakes.renderer.projections.size(), 2u);
    EXPECT_FLOAT_EQ(fakes.renderer.projections[0].y, 0.001f);
    EXPECT_FLOAT_EQ(fakes.renderer.projections[1].y, 2.0f);
    EXPECT_FLOAT_EQ(fakes.renderer.projections[1].x, LevelParams.Camera.FOV);
    EXPECT_FLOAT_EQ(fakes.renderer.projections[1].z, LevelParams.Camera.Far);
}

TEST_F(MouseLook, FollowSitsTenBehindAndThreeAbove) {
    ChaseCamera& cam = *CurrentCamera;
    cam.distance = 10.0f;
    cam.pitch = 0.0f;
    cam.yaw = 0.7f + 3.1415927f;  // hero heading 0.7
    cam.UpdateAxes();
    const Vec3 body{5.0f, 1.0f, -4.0f};
    cam.Follow(body, 3.0f);
    EXPECT_NEAR(cam.position.y, body.y + 3.0f, 1e-5f);
    const float dx = body.x - cam.position.x, dz = body.z - cam.position.z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 10.0f, 1e-4f);
    EXPECT_NEAR(dx / 10.0f, std::sin(0.7f), 1e-5f);  // behind the way the hero faces
    EXPECT_NEAR(dz / 10.0f, std::cos(0.7f), 1e-5f);

    FirstPersonView = true;
    cam.Follow(body, 9.0f);
    ExpectVec(cam.position, 5.0f, 10.0f, -4.0f);
}

TEST_F(MouseLook, ShakeDecaysOnDrawnFrames) {
    ChaseCamera& cam = *CurrentCamera;
    cam.position = Vec3{0, 0, 0};
    cam.shake = 0.2f;
    const float expected[] = {-0.1f, 0.05f, -0.025f, 0.0125f, -0.00625f, -0.00625f, -0.00625f};
    for (float e : expected) {
        ASSERT_TRUE(cam.Apply());
        const Vec3 eye = fakes.renderer.eyes.back();
        EXPECT_FLOAT_EQ(eye.x, e);
        EXPECT_FLOAT_EQ(eye.y, e);
        EXPECT_FLOAT_EQ(eye.z, e);
    }
    const Vec3 at = fakes.renderer.targets.back();
    ExpectVec(at, cam.forward.x, cam.forward.y, cam.forward.z);
    fakes.renderer.cameraResult = false;
    EXPECT_FALSE(cam.Apply());
}

}  // namespace
