#pragma once
// The snowball and rocket pools: fixed records whose entities are made at
// every level load and recycled. A projectile that is not in flight is parked
// far below the world; a launched one flies for its lifetime in seconds.

#include <cstdint>

#include "QuorvelRenderer.h"

struct Projectile {
    Entity* entity = nullptr;          // made at level load; owned by the scene
    Vec3 position{0.0f, 0.0f, 0.0f};   // launch position
    Vec3 direction{0.0f, 0.0f, 0.0f};  // flight direction
    uint8_t active = 0;                // in flight
    float life = -1.0f;                // seconds left in flight; -1 none

    // Makes the entity when there is none (parked and frozen); inactive.
    void CreateSnowball();
    void CreateRocket();
    // Back to the park position, at rest; nothing when it rests there already.
    void Park();
};

constexpr int kProjectilePoolSize = 50;
constexpr int kSnowballTexture = 807;
constexpr int kRocketTexture = 808;
constexpr float kSnowballLife = 5.0f;  // seconds a thrown snowball flies
extern const Vec3 kProjectileParking;  // (0, -3000, 0)

extern Projectile SnowballPool[kProjectilePoolSize];
extern Projectile RocketPool[kProjectilePoolSize];

// Loads the pool's texture and makes its 50 entities.
void CreateSnowballPool();
void CreateRocketPool();
// Flight and expiry, once per logic tick: rockets, then snowballs.
void UpdateRockets(float dt);
void UpdateSnowballs(float dt);
// The rockets (texture 808, lighting on), then the snowballs (807, lighting off).
void DrawProjectiles();
