// The chase camera and the mouse look.
#include "game/play/ChaseCamera.h"

#include <cmath>

#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelWorld.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kFullTurn = 6.2831855f;
constexpr float kPitchLimit = 0.7853982f;      // pi/4 up or down
constexpr float kMouseTurnRate = 0.03141593f;  // radians per count at sensitivity 1
constexpr float kMousePitchRate = 0.0062831854f;
constexpr float kFirstPersonNear = 0.001f;

// The new pitch held within +-pi/4. A NaN (a movement times a sensitivity
// that is not a number) has no direction: the pitch stays as it was.
float ClampPitch(float p, float previous) {
    if (p != p) return previous;
    if (p < -kPitchLimit) return -kPitchLimit;
    if (p > kPitchLimit) return kPitchLimit;
    return p;
}

}  // namespace

ChaseCamera::ChaseCamera(Renderer* r) : renderer(r) {
    UpdateAxes();
}

void ChaseCamera::UpdateAxes() {
    const float sy = std::sin(yaw);
    const float cy = std::cos(yaw);
    const float cp = std::cos(pitch);
    forward = Vec3{-sy * cp, std::sin(pitch), -cy * cp};
    forward.Normalize();
    const float cu = std::cos(pitch + kHalfPi);
    up = Vec3{-sy * cu, std::sin(pitch + kHalfPi), -cy * cu};
    up.Normalize();
    right = up.Cross(forward.x, forward.y, forward.z);
    right.Normalize();
}

void ChaseCamera::WrapYaw() {
    // The yaw comes from the level file and from mouse input; fmod brings any
    // finite value into range at once where a loop of whole turns would never
    // end for a huge one. A value that is not finite has no direction: 0.
    if (!std::isfinite(yaw)) {
        yaw = 0.0f;
        return;
    }
    if (yaw < 0.0f) {
        yaw = std::fmod(yaw, kFullTurn);
        if (yaw < 0.0f) yaw += kFullTurn;
    } else if (yaw > kFullTurn) {
        yaw = std::fmod(yaw, kFullTurn);
    }
}

void ChaseCamera::Turn(float delta) {
    yaw += delta;
    WrapYaw();
    UpdateAxes();
}

void ChaseCamera::MouseLookOnFoot(HeroController& hero, InputDevice& input) {
    const float s = UserSettings.MouseSensitivity;
    const float dx = static_cast<float>(input.MouseDeltaX);
    const float dy = static_cast<float>(input.MouseDeltaY);
    float turn = dx * s * kMouseTurnRate;
    // A turn that would leave the heading without a finite value (a huge
    // sensitivity times a movement) is not made: the heading steers the hero.
    if (!std::isfinite(hero.heading + turn)) turn = 0.0f;
    const float newHeading = hero.heading + turn;
    FootPitch = ClampPitch(FootPitch - dy * s * kMousePitchRate, FootPitch);
    hero.heading = newHeading;
    if (hero.object) hero.object->SetRotation(0.0f, hero.heading, 0.0f);
    yaw += turn;
    WrapYaw();
    UpdateAxes();
    pitch = FootPitch;
    UpdateAxes();
}

void ChaseCamera::MouseLookRiding(InputDevice& input) {
    const float s = UserSettings.MouseSensitivity;
    const float dx = static_cast<float>(input.MouseDeltaX);
    const float dy = static_cast<float>(input.MouseDeltaY);
    RidingPitch = ClampPitch(RidingPitch - dy * s * kMousePitchRate, RidingPitch);
    yaw += dx * s * kMouseTurnRate;
    WrapYaw();
    UpdateAxes();
    pitch = RidingPitch;
    UpdateAxes();
}

void ChaseCamera::ToggleView() {
    FirstPersonView = !FirstPersonView;
    const float nearPlane = FirstPersonView ? kFirstPersonNear : LevelParams.Camera.Near;
    if (renderer) renderer->SetProjection(LevelParams.Camera.FOV, nearPlane, LevelParams.Camera.Far);
}

void ChaseCamera::Follow(Vec3 bodyPosition, float firstPersonHeight) {
    const Vec3 target{bodyPosition.x, bodyPosition.y + 3.0f, bodyPosition.z};
    if (FirstPersonView) {
        position = Vec3{bodyPosition.x, bodyPosition.y + firstPersonHeight, bodyPosition.z};
    } else {
        position =
            Vec3{target.x - distance * forward.x, target.y - distance * forward.y, target.z - distance * forward.z};
    }
}

bool ChaseCamera::Apply() {
    if (shake > 0.01f || shake < -0.01f) shake *= -0.5f;
    if (!renderer) return false;
    const Vec3 eye{position.x + shake, position.y + shake, position.z + shake};
    const Vec3 at{position.x + forward.x, position.y + forward.y, position.z + forward.z};
    return renderer->SetCamera(eye, at, up);
}
