#pragma once
// The level's falling snow: up to 1000 flakes that appear in batches at random
// spots of a square above the point the camera looks at, fall straight down
// and fade from white to transparent over their lifetime, drawn as squares
// facing the camera with additive blending.

#include <cstdint>

#include "QuorvelRenderer.h"

struct SnowParticle {
    float speed = 0.0f;  // fall speed, units per second
    float age = 0.0f;    // seconds since spawning
    float life = 0.0f;   // lifetime in seconds
    float size = 0.0f;   // width and height of its square
    Vec3 position{0.0f, 0.0f, 0.0f};
};

struct SnowSystem {
    static constexpr int kCapacity = 1000;

    SnowSystem() = default;
    SnowSystem(const SnowSystem&) = delete;
    SnowSystem& operator=(const SnowSystem&) = delete;

    // Places one flake in the first free slot; false when every slot is taken.
    bool Spawn();
    int LiveCount() const;

    // Slot i, when taken, points at flakes[i]: the flakes lie side by side,
    // so the tick's ageing and the frame's drawing read them in one run.
    SnowParticle* particles[kCapacity] = {};  // null = free slot
    SnowParticle flakes[kCapacity];
    int32_t textureBase = 0;            // the flake texture is slot textureBase + 700
    PrimitiveDrawer* drawer = nullptr;  // not owned
    float speedMax = 0.0f;
    float lifeMax = 0.0f;
    float spread = 0.0f;  // half the side of the spawn square
    Vec3 centre{0.0f, 0.0f, 0.0f};
    float sizeMin = 0.0f;
    float sizeRange = 0.0f;
    uint32_t startColour[3] = {255, 255, 255};
    uint32_t endColour[3] = {0, 0, 0};
};

struct SnowEffect {
    SnowEffect(const char* file, float sizeMin, float sizeMax, float speedMax, float lifeMax, float spread,
               float heightAbove);
    // Releases the flake texture, then the system with every live flake.
    ~SnowEffect();
    SnowEffect(const SnowEffect&) = delete;
    SnowEffect& operator=(const SnowEffect&) = delete;

    // Once per logic tick of play: at most one batch, the spawn centre, and the
    // flakes' ageing and fall.
    void Update(float dt);
    // Once per drawn play frame, after the projectiles.
    void Draw();

    SnowSystem* system = nullptr;  // owned
    float spawnTimer = 0.0f;       // time gathered toward the next batch
    float heightAbove = 0.0f;      // height of the spawn square above the camera's target
};

// Makes CurrentSnow from the level's "Snow" parameters.
void CreateSnow();

// The most flakes one batch may ask for.
constexpr int32_t kMaxSnowBatch = 1000;
