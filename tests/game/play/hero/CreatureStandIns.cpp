// Stand-ins for the creature, projectile, snow and contact passes, for these
// tests only, while those passes are not yet built. Each records that it ran
// so the tests can check the order of a logic tick.
#include "PlayTestSupport.h"

#include "game/play/PlayCalls.h"
#include "game/shell/RendererLoader.h"

bool GrimVorlakChasing = false;
uint32_t KillCounts[4] = {};
Projectile SnowballPool[kProjectilePoolSize];
Projectile RocketPool[kProjectilePoolSize];
SnowEffect* CurrentSnow = nullptr;

std::vector<std::string>& PassLog() {
    static std::vector<std::string> log;
    return log;
}

void UpdateCreatures() { PassLog().push_back("UpdateCreatures"); }
void UpdateRockets(float) { PassLog().push_back("UpdateRockets"); }
void UpdateSnowballs(float) { PassLog().push_back("UpdateSnowballs"); }
void DrawProjectiles() { PassLog().push_back("DrawProjectiles"); }
void UpdateContacts() { PassLog().push_back("UpdateContacts"); }

void Projectile::CreateSnowball() {
    if (!entity && GameScene) entity = GameScene->CreateEllipsoid(1.0f, 1.0f, 1.0f);
    active = 0;
}
void Projectile::CreateRocket() {
    if (!entity && GameScene) entity = GameScene->CreateBox(1.0f, 1.0f, 1.0f);
    active = 0;
}
void CreateSnowballPool() {
    for (Projectile& p : SnowballPool) p.CreateSnowball();
}
void CreateRocketPool() {
    for (Projectile& p : RocketPool) p.CreateRocket();
}

SnowEffect::SnowEffect(const char*, float, float, float, float, float, float h) : heightAbove(h) {}
SnowEffect::~SnowEffect() {}
void SnowEffect::Update(float) { PassLog().push_back("SnowEffect::Update"); }
void SnowEffect::Draw() { PassLog().push_back("SnowEffect::Draw"); }
void CreateSnow() {
    delete CurrentSnow;
    CurrentSnow = new SnowEffect("Particles/snowflake.bmp", 1, 2, 70, 10, 40, 50);
}
