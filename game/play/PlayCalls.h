// What the hero, the loading steps and the play frame call of the creature,
// projectile, snow and contact code, declared here under the names of those
// parts until their own headers (game/play/Creatures.h, GrimVorlakAI.h,
// Projectiles.h, SnowEffect.h, Contacts.h) take the declarations over; then
// this header only includes them.
#pragma once

#include <cstdint>

#include "QuorvelRenderer.h"

// Creature pass of a logic tick (after the physics step).
void UpdateCreatures();

// Set while a GrimVorlak holds the chase; cleared by level loading.
extern bool GrimVorlakChasing;

// One snowball or rocket of the two pools of 50.
struct Projectile {
    Entity* entity = nullptr;       // made at level load; null before the first
    Vec3 position{0.0f, 0.0f, 0.0f};   // launch position
    Vec3 direction{0.0f, 0.0f, 0.0f};  // flight direction
    uint8_t active = 0;             // in flight
    float life = -1.0f;             // seconds left in flight

    void CreateSnowball();
    void CreateRocket();
};
constexpr int kProjectilePoolSize = 50;
extern Projectile SnowballPool[kProjectilePoolSize];
extern Projectile RocketPool[kProjectilePoolSize];

// Texture 807 and the 50 snowball entities; texture 808 and the 50 rockets.
void CreateSnowballPool();
void CreateRocketPool();
// Flight and expiry, once per logic tick: rockets, then snowballs.
void UpdateRockets(float dt);
void UpdateSnowballs(float dt);
// The rockets (texture 808, lighting on), then the snowballs (807, lighting off).
void DrawProjectiles();

// The level's snow.
struct SnowSystem;
struct SnowEffect {
    SnowSystem* system = nullptr;  // owned
    float spawnTimer = 0.0f;
    float heightAbove = 0.0f;

    SnowEffect(const char* file, float sizeMin, float sizeMax, float speedMax, float lifeMax, float spread,
               float heightAbove);
    ~SnowEffect();
    void Update(float dt);  // once per logic tick
    void Draw();            // once per drawn frame, after the projectiles
};
extern SnowEffect* CurrentSnow;  // owned; freed by FreeLevelObjects
void CreateSnow();

// Contact rules of a logic tick (966, 2, 3, 1, 4, 983, then 777).
void UpdateContacts();

// Kills by creature kind (index kind - 1); cleared by level loading.
extern uint32_t KillCounts[4];
