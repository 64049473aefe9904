#include "game/play/Projectiles.h"

#include "game/assets/ObjectMeshBuilder.h"
#include "game/config/LevelParams.h"
#include "game/shell/ShellState.h"

const Vec3 kProjectileParking{0.0f, -3000.0f, 0.0f};

Projectile SnowballPool[kProjectilePoolSize];
Projectile RocketPool[kProjectilePoolSize];

namespace {

// Puts a new pool entity at rest at the park position, frozen.
void ParkNewEntity(Entity* entity, float mass, int mode) {
    entity->SetPhysicsMode(mode);
    entity->SetMass(mass, 1.0f, 1.0f, 1.0f);
    entity->SetVelocity(0.0f, 0.0f, 0.0f);
    entity->ResetTransform();
    entity->Translate(kProjectileParking.x, kProjectileParking.y, kProjectileParking.z);
    entity->SetFrozen(true);
}

// Counts the flight down; at its end the projectile is parked and frozen.
void Expire(Projectile& p, float dt) {
    p.life -= dt;
    if (p.life <= 0.0f) {
        p.active = 0;
        p.Park();
        p.entity->SetFrozen(true);
    }
}

}  // namespace

void Projectile::Park() {
    // An idle projectile already resting at the park is left alone: moving it
    // there again would wake its body, and a hundred woken bodies piled on one
    // point cost the physics step tens of milliseconds every tick.
    Vec3 angles;
    const Vec3 at = entity->GetPositionAndRotation(&angles);
    const Vec3 v = entity->GetVelocity();
    if (at.x == kProjectileParking.x && at.y == kProjectileParking.y && at.z == kProjectileParking.z &&
        angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f && v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return;
    entity->ResetTransform();
    entity->SetVelocity(0.0f, 0.0f, 0.0f);
    entity->Translate(kProjectileParking.x, kProjectileParking.y, kProjectileParking.z);
}

void Projectile::CreateSnowball() {
    if (!entity) {
        GameScene->Color = 0xFFFFFFFF;
        entity = GameScene->CreateEllipsoid(1.0f, 1.0f, 1.0f);
        if (entity) ParkNewEntity(entity, 1.0f, PhysicsDynamic);
    }
    active = 0;
}

void Projectile::CreateRocket() {
    if (!entity && BuildEntityFrom3DS(GameScene, entity, "Objects/rocket.3ds", 3.0f) && entity)
        ParkNewEntity(entity, LevelParams.World.BulletMass, PhysicsGhost);
    active = 0;
}

void CreateSnowballPool() {
    GameDrawer->LoadTexture("Textures/snowball.jpg", kSnowballTexture);
    for (Projectile& p : SnowballPool) p.CreateSnowball();
}

void CreateRocketPool() {
    GameDrawer->LoadTexture("Textures/rocket.bmp", kRocketTexture);
    for (Projectile& p : RocketPool) p.CreateRocket();
}

void UpdateRockets(float dt) {
    const float mass = LevelParams.World.BulletMass;
    const float cruise = LevelParams.World.BulletVelo;
    for (Projectile& p : RocketPool) {
        if (!p.entity) continue;
        if (!p.active) {
            p.Park();
            continue;
        }
        // A force that closes half of the gap to the cruising velocity in one step.
        const Vec3 v = p.entity->GetVelocity();
        const float k = (1.0f / dt) * mass * 0.5f;
        p.entity->SetForce((p.direction.x * cruise - v.x) * k, (p.direction.y * cruise - v.y) * k,
                           (p.direction.z * cruise - v.z) * k);
        Expire(p, dt);
    }
}

void UpdateSnowballs(float dt) {
    for (Projectile& p : SnowballPool) {
        if (!p.entity) continue;
        if (p.active)
            Expire(p, dt);
        else
            p.Park();
    }
}

void DrawProjectiles() {
    GameDrawer->BindTexture(kRocketTexture);
    for (Projectile& p : RocketPool) {
        if (!p.entity) continue;
        if (p.active)
            p.entity->Draw();
        else
            p.Park();
    }
    GameDrawer->UnbindTexture();
    GameRenderer->SetLighting(false);
    GameDrawer->BindTexture(kSnowballTexture);
    for (Projectile& p : SnowballPool)
        if (p.active && p.entity) p.entity->Draw();
    GameDrawer->UnbindTexture();
    GameRenderer->SetLighting(true);
}
