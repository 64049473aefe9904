// The chase camera: behind and above the hero (or the car), turned by the
// mouse and the arrow keys, or at the hero's head in the first-person view.
//
// The camera's yaw is the hero's heading plus pi, up to whole turns, so that
// `forward` points the way the hero faces and the eye lies behind it.
#pragma once

#include "QuorvelRenderer.h"

struct HeroController;

struct ChaseCamera {
    Renderer* renderer = nullptr;     // receives the projection and the camera; not owned
    Vec3 position{0.0f, 0.0f, 0.0f};  // the eye before shaking
    float yaw = 0.0f;                 // radians; wrapped into [0, 2pi] by turns and mouse look
    float pitch = 0.0f;               // radians; positive looks up
    Vec3 up{0.0f, 1.0f, 0.0f};
    Vec3 forward{0.0f, 0.0f, -1.0f};
    Vec3 right{-1.0f, 0.0f, 0.0f};
    float distance = 5.0f;  // eye distance behind the target
    float shake = 0.0f;     // offset added to all three eye coordinates; decays while drawing

    explicit ChaseCamera(Renderer* r);

    // forward, up and right from yaw and pitch.
    void UpdateAxes();
    // Brings yaw into [0, 2pi]; any finite yaw in one step, a NaN or infinite
    // yaw becomes 0.
    void WrapYaw();
    // yaw += delta, wrapped, axes updated.
    void Turn(float delta);
    // Mouse look on foot: turns the hero (heading and object) and the camera
    // by the horizontal movement (not at all when the heading would not stay
    // finite), sets FootPitch (clamped to +-pi/4) from the vertical one (a
    // NaN leaves it as it was) and makes it the camera's pitch.
    void MouseLookOnFoot(HeroController& hero, InputDevice& input);
    // Mouse look while riding: turns the camera only; pitch from RidingPitch
    // (clamped to +-pi/4, a NaN leaves it as it was).
    void MouseLookRiding(InputDevice& input);
    // Flips FirstPersonView and sets the projection's near plane to 0.001 in
    // the first-person view, Camera.Near otherwise.
    void ToggleView();
    // Places the eye for a target 3 above bodyPosition: at bodyPosition +
    // (0, firstPersonHeight, 0) in the first-person view, else distance behind.
    void Follow(Vec3 bodyPosition, float firstPersonHeight);
    // Shake decay, then Renderer::SetCamera; its result.
    bool Apply();
};
