// The car ride: setting it up, one tick of driving, leaving, and ending a
// ride that outlives its level.
#include "game/play/CarRide.h"

#include <cmath>

#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroControl.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

namespace {

// The sphere's centre starts 7 above the car mesh's position, half its radius, and the mass of 5
// works together with the force factor used in UpdateCarRide.
constexpr float kRideRadius = 14.0f;
constexpr float kRideLift = 7.0f;
constexpr float kRideMass = 5.0f;
constexpr float kSpeedLimit = 600.0f;
constexpr float kDriveSpeed = 400.0f;
// Radians per tick, not per second: pi/20, or 9 degrees, so a held key makes a full turn in 40
// ticks whatever dt is.
constexpr float kTurnStep = 0.15707964f;
constexpr float kForceFactor = 2.5f;
// Equals 2.5 / 0.001, the value the normal formula reaches at the threshold, so the force doesn't
// jump there and a dt of zero is never divided by.
constexpr float kForceFactorTinyStep = 2500.0f;
constexpr float kLeaveOffset = 10.5f;
constexpr float kCameraDistanceOnFoot = 10.0f;
constexpr float kCameraDistanceRiding = 20.0f;
constexpr float kFirstPersonHeight = 9.0f;
constexpr float kPi = 3.1415927f;
constexpr float kParkHeight = -3000.0f;

constexpr int kKeyW = DIK_W;
constexpr int kKeyS = DIK_S;
constexpr int kKeyA = DIK_A;
constexpr int kKeyD = DIK_D;

// Puts the hero back on its feet beside the ride body at P, facing the car's
// way, with the camera behind it.
void LeaveCar(CarRide* ride, Vec3 P) {
    // Needs a valid ride, which it deletes; the caller must not touch the ride or its body
    // afterwards. P is a copy and stays usable.
    Riding = false;
    HeroController* hero = CurrentHero;
    ChaseCamera* camera = CurrentCamera;
    if (hero && hero->object) {
        hero->heading = ride->heading;
        hero->object->SetRotation(0.0f, hero->heading, 0.0f);
        if (Entity* body = hero->object->body) {
            // The hero lands 10.5 to the left of the view, opposite to right. Without a camera the
            // fallback is the right vector a camera has at yaw 0.
            const Vec3 r = camera ? camera->right : Vec3{-1.0f, 0.0f, 0.0f};
            body->ResetTransform();
            body->Translate(P.x - kLeaveOffset * r.x, P.y, P.z - kLeaveOffset * r.z);
            body->SetFrozen(false);
            body->SetVelocity(0.0f, 0.0f, 0.0f);
            if (camera) {
                camera->distance = kCameraDistanceOnFoot;
                // A yaw of heading plus pi makes forward point the hero's way: heading 0 gives yaw
                // pi and, at level pitch, forward (0, 0, 1). The axes must be rebuilt before the
                // eye is placed along them.
                camera->yaw = hero->heading + kPi;
                camera->UpdateAxes();
                const Vec3 b = body->Position;
                camera->position =
                    Vec3{b.x - camera->distance * camera->forward.x, b.y - camera->distance * camera->forward.y,
                         b.z - camera->distance * camera->forward.z};
            }
        }
    }
    delete ride;
    if (CurrentRide == ride) CurrentRide = nullptr;
}

// A Riding flag without a ride body to drive: the hero goes back on foot at
// the level's start place.
void RecoverFromBrokenRide() {
    // Comes before the checks, so Riding is cleared even when there is no hero or level to place.
    EndCarRide();
    HeroController* hero = CurrentHero;
    if (!hero || !hero->object || !hero->object->body || !CurrentWorld) return;
    Entity* body = hero->object->body;
    const Vec3 s = CurrentWorld->startPosition;
    body->ResetTransform();
    body->Translate(s.x, s.y, s.z);
    body->SetFrozen(false);
    body->SetVelocity(0.0f, 0.0f, 0.0f);
}

}  // namespace

bool CarRide::Setup(WorldObject* carObject) {
    car = carObject;
    if (!carObject || !carObject->mesh || !GameScene) {
        // Forgetting the car keeps the destructor from making a mesh dynamic that this call never
        // turned into a ghost.
        car = nullptr;
        Riding = false;
        return false;
    }
    Entity* carMesh = carObject->mesh;
    carMesh->SetFrozen(true);
    carMesh->SetPhysicsMode(PhysicsGhost);
    rideBody = GameScene->CreateEllipsoid(kRideRadius, kRideRadius, kRideRadius);
    if (!rideBody) {
        Riding = false;
        return false;  // the destructor gives the car back to the physics
    }
    const Vec3 c = carMesh->Position;
    rideBody->ResetTransform();
    rideBody->SetFrozen(false);
    rideBody->Translate(c.x, c.y + kRideLift, c.z);
    heading = carMesh->Angles.y;
    rideBody->MakeFrictionless();
    rideBody->SetMass(kRideMass, 1.0f, 1.0f, 1.0f);
    return true;
}

CarRide::~CarRide() {
    // Undoes the ghost mode from Setup, also when Setup failed after setting it.
    if (car && car->mesh) car->mesh->SetPhysicsMode(PhysicsDynamic);
    if (rideBody) {
        if (GameScene) GameScene->DestroyEntity(rideBody);
        rideBody = nullptr;
    }
}

bool EnterCarRide(WorldObject* carObject) {
    HeroController* hero = CurrentHero;
    // Checked before anything is created, since the code below uses the hero's body and mesh
    // without further tests.
    if (!hero || !hero->object || !hero->object->body || !hero->object->mesh) return false;
    CarRide* ride = new CarRide();
    if (!ride->Setup(carObject)) {
        delete ride;
        Riding = false;
        return false;
    }
    delete CurrentRide;
    CurrentRide = ride;
    Riding = true;

    Entity* body = hero->object->body;
    body->ResetTransform();
    body->Translate(0.0f, kParkHeight, 0.0f);
    body->SetFrozen(true);
    hero->state = HeroState::Standing;
    Entity* mesh = hero->object->mesh;
    mesh->SetFramesPerSecond(20.0f);
    mesh->SetLooping(true);
    mesh->PlayAnimation("Stand");

    if (ChaseCamera* camera = CurrentCamera) {
        camera->yaw = ride->heading + kPi;
        // The camera's place is computed from forward, so the axes must follow the new yaw first.
        camera->UpdateAxes();
        camera->distance = kCameraDistanceRiding;
        const Vec3 p = ride->rideBody->Position;
        camera->position = Vec3{p.x - camera->forward.x * camera->distance, p.y - camera->forward.y * camera->distance,
                                p.z - camera->forward.z * camera->distance};
    }
    return true;
}

void EndCarRide() {
    delete CurrentRide;
    CurrentRide = nullptr;
    Riding = false;
    // A latch left set would make the next ride see a release on its first tick and leave the car
    // or flip the view.
    RideLeaveLatch = false;
    RideViewLatch = false;
}

int32_t UpdateCarRide(float dt) {
    CarRide* ride = CurrentRide;
    if (!ride || !ride->rideBody || !ride->car) {
        RecoverFromBrokenRide();
        return StatePlaying;
    }
    InputDevice* input = GameInput;
    ChaseCamera* camera = CurrentCamera;
    // The ride stays under way, but this tick neither moves the car model nor changes the force.
    if (!input || !camera) return StatePlaying;
    Entity* rideBody = ride->rideBody;

    // 1. The car model follows the ride body.
    Vec3 angles{0.0f, 0.0f, 0.0f};
    const Vec3 P = rideBody->GetPositionAndRotation(&angles);
    ride->car->SetPosition(P.x, P.y, P.z);
    const float h = ride->heading;

    // 2. Velocity; no extra force unless this tick asks for one.
    Vec3 V = rideBody->GetVelocity();
    rideBody->SetForce(0.0f, 0.0f, 0.0f);
    float Tx = 0.0f, Tz = 0.0f;

    // 3. Leaving click, on the release of the left button.
    if (input->IsButtonDown(0)) {
        RideLeaveLatch = true;
    } else {
        const bool wasDown = RideLeaveLatch;
        RideLeaveLatch = false;
        if (wasDown) {
            LeaveCar(ride, P);
            // The ride and its body are gone by now, so nothing below may run.
            return StatePlaying;
        }
    }

    // 4. Throttle, only below the speed limit.
    if (V.Length() < kSpeedLimit) {
        if (input->IsKeyDown(kKeyW)) {
            Tx = kDriveSpeed * std::sin(h);
            Tz = kDriveSpeed * std::cos(h);
        }
        // Subtracts from what W set, so both keys together give a zero target and brake the car.
        if (input->IsKeyDown(kKeyS)) {
            Tx -= kDriveSpeed * std::sin(h);
            Tz -= kDriveSpeed * std::cos(h);
        }
    }

    // 5. Steering.
    if (input->IsKeyDown(kKeyA)) {
        ride->heading -= kTurnStep;
        ride->car->SetRotation(0.0f, ride->heading, 0.0f);
    }
    if (input->IsKeyDown(kKeyD)) {
        ride->heading += kTurnStep;
        ride->car->SetRotation(0.0f, ride->heading, 0.0f);
    }
    // The model takes only its yaw from heading, so the rolling of the sphere never tilts it.
    ride->car->SetRotation(0.0f, ride->heading, 0.0f);

    // 6. Drive force toward the target velocity.
    const float factor = dt > 0.001f ? (1.0f / dt) * kForceFactor : kForceFactorTinyStep;
    // With mass 5, a factor of 2.5 / dt closes half the horizontal gap per step: from rest at
    // heading 0 with W held and dt 0.01, the force is 400 x 250 = 100000, which adds 200 of the
    // 400. With no key held it brakes, and the zero y leaves height to gravity.
    rideBody->AddForce((Tx - V.x) * factor, 0.0f, (Tz - V.z) * factor);

    // 7. First-person view toggle on the release of a right click.
    if (!RideViewLatch) {
        if (input->IsButtonDown(1)) RideViewLatch = true;
    } else if (input->IsButtonUp(1)) {
        RideViewLatch = false;
        camera->ToggleView();
    }

    // 8. The hidden combination completes the level at once.
    if (HiddenComboHeld(input)) {
        // The count is filled before the state changes; the camera is not updated on this tick.
        if (CurrentHero) CurrentHero->bananas = BananaTotal;
        return StateResults;
    }

    // 9, 10. Mouse look and the camera behind the car.
    camera->MouseLookRiding(*input);
    camera->Follow(P, kFirstPersonHeight);
    return StatePlaying;
}
