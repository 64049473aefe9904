/*
 * Simulates and draws snow from a fixed table of flakes, with no allocation per flake. Each Update
 * may spawn a batch, then moves the spawn centre with the camera, then ages every taken slot and
 * frees those whose time is up. Draw reads what Update left and derives colour and fade from each
 * flake's age. Both reach the shared camera through CurrentCamera and work without one.
 */
#include "game/play/SnowEffect.h"

#include <cmath>
#include <new>

#include "game/config/LevelParams.h"
#include "game/play/ChaseCamera.h"
#include "game/play/PlayState.h"
#include "game/shell/ShellState.h"
#include "platform/crt/crt_rand.h"

namespace {

constexpr int kTextureOffset = 700;

// (rand mod trunc(bound * 1000)) * 0.001, with at least 1 as the modulus so
// that a bound below 0.001 gives 0 instead of dividing by zero.
float RandomUpTo(float bound) {
    // A bound of 2.5 gives modulus 2500 and results from 0 to 2.499 at most. A negative or NaN
    // bound fails the first test and gives 0; the cap keeps the conversion to 32 bits defined.
    double scaled = static_cast<double>(bound) * 1000.0;
    uint32_t m = 1;
    if (scaled >= 1.0) m = scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(scaled);
    return static_cast<float>(static_cast<uint32_t>(crt::rand()) % m) * 0.001f;
}

}  // namespace

int SnowSystem::LiveCount() const {
    int n = 0;
    for (const SnowParticle* p : particles) n += p != nullptr;
    return n;
}

bool SnowSystem::Spawn() {
    for (int i = 0; i < kCapacity; ++i) {
        SnowParticle*& slot = particles[i];
        if (slot) continue;
        // Slot and record share the index, so a free slot means its record can be overwritten.
        SnowParticle* flake = &flakes[i];
        *flake = SnowParticle();
        // The life can come out as 0. Update ages new flakes in the same call and frees such a one
        // before Draw divides by its life.
        flake->life = RandomUpTo(lifeMax);
        flake->size = RandomUpTo(sizeRange) + sizeMin;
        flake->speed = RandomUpTo(speedMax);
        flake->position = centre;
        // The angle runs from 0 to 3.13, so the cosine spans nearly -1 to 1 and favours the edges.
        // With spread 200, a draw of 0 gives +200 and 157 about +0.16. Separate draws for x and z
        // fill a square.
        flake->position.x += std::cos((crt::rand() % 314) * 0.01f) * spread;
        flake->position.z += std::cos((crt::rand() % 314) * 0.01f) * spread;
        slot = flake;
        return true;
    }
    return false;
}

SnowEffect::SnowEffect(const char* file, float sizeMin, float sizeMax, float speedMax, float lifeMax, float spread,
                       float heightAbove_)
    : heightAbove(heightAbove_) {
    system = new SnowSystem;
    system->drawer = GameDrawer;
    system->speedMax = speedMax;
    system->lifeMax = lifeMax;
    system->spread = spread;
    system->sizeMin = sizeMin;
    system->sizeRange = sizeMax - sizeMin;
    system->drawer->LoadTexture(file, system->textureBase + kTextureOffset);
}

SnowEffect::~SnowEffect() {
    // The drawer and slot number are read from the system, so this must precede the delete.
    system->drawer->ReleaseTexture(system->textureBase + kTextureOffset);
    delete system;
}

void SnowEffect::Update(float dt) {
    const SnowParams& snow = LevelParams.Snow;
    spawnTimer += dt;
    if (spawnTimer > snow.addInterval) {
        // Subtracting keeps the remainder: with interval 0.12, a timer at 0.15 carries 0.03 toward
        // the next batch.
        spawnTimer -= snow.addInterval;
        // A negative or huge count would ask for billions of flakes. The batch
        // also ends at the first flake that finds no free slot, so the loop never
        // runs longer than the table is long.
        int32_t batch = snow.numAdd;
        if (batch < 0) batch = 0;
        if (batch > kMaxSnowBatch) batch = kMaxSnowBatch;
        for (int32_t i = 0; i < batch && system->Spawn(); ++i) {
        }
    }

    // Runs after the batch, so new flakes used the previous centre. Without a camera the last
    // centre stays.
    if (CurrentCamera) {
        const ChaseCamera& camera = *CurrentCamera;
        system->centre.x = camera.position.x + camera.forward.x * camera.distance;
        system->centre.y = camera.position.y + camera.forward.y * camera.distance + heightAbove;
        system->centre.z = camera.position.z + camera.forward.z * camera.distance;
    }

    for (SnowParticle*& p : system->particles) {
        if (!p) continue;
        p->age += dt;
        p->position.y -= p->speed * dt;
        // Clearing the pointer only frees the slot; the record stays in the table.
        if (p->age >= p->life) p = nullptr;
    }
}

void SnowEffect::Draw() {
    PrimitiveDrawer* drawer = system->drawer;
    drawer->SetScreenSpace(false);
    drawer->Begin();
    GameRenderer->SetLighting(false);
    GameRenderer->SetBlendMode(true, 0);
    const float pitch = CurrentCamera ? CurrentCamera->pitch : 0.0f;
    const float yaw = CurrentCamera ? CurrentCamera->yaw : 0.0f;
    for (const SnowParticle* p : system->particles) {
        if (!p) continue;
        // Update leaves only flakes younger than their life, so t stays below 1. At age 1 of life
        // 4, t is 0.25 and s 0.75: alpha and each white-to-black channel become 191.
        const float t = p->age / p->life;
        const float s = 1.0f - t;
        const uint32_t a = static_cast<uint32_t>(s * 255.0f);
        uint32_t rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<uint32_t>(system->startColour[c] * s + system->endColour[c] * t);
        drawer->Color = a << 24 | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
        drawer->ResetSpriteTransform();
        drawer->RotateSprite(-pitch, 0.0f, 0.0f);
        // The half turn points the square back at the viewer.
        drawer->RotateSprite(0.0f, yaw + 3.1415927f, 0.0f);
        drawer->TranslateSprite(p->position.x, p->position.y, p->position.z);
        drawer->DrawSprite(p->size, p->size, system->textureBase + kTextureOffset);
    }
    GameRenderer->SetBlending(false);
    GameRenderer->SetLighting(true);
    drawer->End();
    drawer->SetScreenSpace(true);
}

// Overwrites CurrentSnow without freeing it, so earlier snow must be gone, and GameDrawer must
// exist. A Far of 1000 gives spread 200, a square 400 wide.
void CreateSnow() {
    const LevelParamValues& params = LevelParams;
    CurrentSnow = new (std::nothrow)
        SnowEffect("Particles/snowflake.bmp", params.Snow.sizeMin, params.Snow.sizeMax, params.Snow.speedMax,
                   params.Snow.lifeMax, params.Camera.Far * 0.2f, params.Snow.heightAbove);
}
