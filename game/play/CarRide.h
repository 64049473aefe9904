// The car ride: while the hero rides, a spherical ride body is driven with
// W/S/A/D, the car model follows it, the camera sits behind it, and another
// left click (on its release) leaves the car.
#pragma once

#include <cstdint>

class Entity;
struct WorldObject;

struct CarRide {
    WorldObject* car = nullptr;  // the car object being ridden
    Entity* rideBody = nullptr;  // sphere of radius 14 made for the ride, or null
    float heading = 0.0f;        // the car's facing: forward is (sin heading, 0, cos heading)

    // Makes the car a frozen ghost and builds the ride body 7 above it, facing
    // as the car mesh does. With a null car (or one without a mesh) nothing is
    // made, Riding is cleared and the result is false.
    bool Setup(WorldObject* carObject);

    // Gives the car back to the physics (mode 1) and destroys the ride body.
    ~CarRide();
};

// Enters the car (the contact rule for id 966 calls it on the release of the
// left button): sets up a new ride on car first, and only when that succeeds
// sets Riding, parks and freezes the hero's body at (0, -3000, 0), stands the
// hero ("Stand", 20 fps, looping, state 0) and puts the camera 20 behind the
// ride body facing the ride's heading. False, with nothing changed, when the
// ride cannot be set up.
bool EnterCarRide(WorldObject* carObject);

// One logic tick of riding, the input device already polled. Returns 2, or 12
// when the hidden combination completed the level. A Riding flag without a
// usable ride ends the ride and puts the hero back on foot.
int32_t UpdateCarRide(float dt);

// Ends a ride that is still under way without placing the hero: deletes the
// ride (its destructor destroys the ride body) and clears Riding and both
// latches. Level loading calls it before the old level's objects go.
void EndCarRide();
