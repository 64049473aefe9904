// Bots on real physics (Bullet behind the kit) keep standing: their tall
// ellipsoid bodies, built as the MD2 builder builds them and given their
// upright joint by the drawing pass, pushed hard from the side and dropped
// onto a slope.
#include <algorithm>
#include <cmath>

#include "PhysicsWorld.h"
#include "game/level/LevelDrawing.h"

namespace {

struct Upright : PhysicsWorld {
    // A bot with the MD2 builder's body: an ellipsoid r x hy x r, taller
    // than wide, placed as the level reader places it, and its upright joint
    // made as the drawing pass makes it.
    WorldObject* AddBot(Vec3 at, float heading) {
        WorldObject* bot = AddCreature(CreatureKind::BlueBot, at, heading);
        if (!bot) return nullptr;
        scene->DestroyEntity(bot->body);
        bot->body = scene->CreateEllipsoid(1.6f, 2.3f, 1.6f);
        bot->body->ResetTransform();
        bot->body->SetFrozen(false);
        static_cast<BotAI*>(bot->ai)->mass = 2.0f;
        bot->body->SetMass(2.0f, 1.0f, 1.0f, 1.0f);
        Place(bot->body, at);
        bot->body->MakeFrictionless();
        EnsureUprightJoint(bot->body);
        return bot;
    }
    // The y component of the body's up axis: 1 upright, 0 on its side.
    static float UpY(Entity* body) {
        Vec3 a;
        body->GetPositionAndRotation(&a);
        return std::cos(a.y) * std::cos(a.z);
    }
    // A plane of level mesh rising along +x at the slope (rise per run).
    void MakeSlope(float slope, float half) {
        SceneVertex v[4];
        const float corners[4][2] = {{-half, -half}, {-half, half}, {half, -half}, {half, half}};
        for (int i = 0; i < 4; ++i) {
            v[i] = SceneVertex{};
            v[i].x = corners[i][0] + 300.0f;
            v[i].y = corners[i][0] * slope;
            v[i].z = corners[i][1];
        }
        LevelMesh* mesh = scene->CreateLevelMesh(4, v, Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
        const int tris[6] = {0, 1, 2, 1, 3, 2};
        scene->AddLevelMeshTriangles(mesh, "slope", 2, tris);
        scene->BuildLevelMeshCollision(mesh, false);
        slopes.push_back(mesh);
    }
    void TearDown() override {
        for (LevelMesh* m : slopes) scene->DestroyLevelMesh(m);
        slopes.clear();
        PhysicsWorld::TearDown();
    }
    std::vector<LevelMesh*> slopes;
};

TEST_F(Upright, ABotStandingStillStaysUpright) {
    MakeHero(Vec3{-150.0f, 3.0f, -150.0f}, true);
    WorldObject* bot = AddBot(Vec3{0.0f, 2.6f, 0.0f}, 0.0f);
    ASSERT_NE(bot, nullptr);
    float worst = 1.0f;
    for (int i = 0; i < 400; ++i) {
        Tick();
        worst = std::min(worst, UpY(bot->body));
    }
    EXPECT_GT(worst, 0.999f);
}

TEST_F(Upright, ABotPushedHardFromTheSideStaysUpright) {
    // The hero's ball body thrown at the bot's upper half, again and again,
    // faster than it ever runs: each blow lands above the bot's middle.
    MakeHero(Vec3{-150.0f, 3.0f, -150.0f});
    WorldObject* bot = AddBot(Vec3{0.0f, 2.6f, 0.0f}, 0.0f);
    ASSERT_NE(bot, nullptr);
    Ticks(10);
    float worst = 1.0f;
    for (int blow = 0; blow < 6; ++blow) {
        const Vec3 b = bot->body->Position;
        heroBody->ResetTransform();
        heroBody->Translate(b.x - 9.0f, b.y + 1.8f, b.z + (blow % 2 ? 0.8f : -0.8f));
        heroBody->SetVelocity(150.0f, 0.0f, 0.0f);
        for (int i = 0; i < 30; ++i) {
            Tick();
            worst = std::min(worst, UpY(bot->body));
        }
    }
    EXPECT_GT(bot->body->Position.x, 3.0f);  // the blows did move it
    EXPECT_GT(worst, 0.99f);
    EXPECT_GT(UpY(bot->body), 0.99f);
}

TEST_F(Upright, ABotLandingOnASlopeStaysUpright) {
    MakeHero(Vec3{-150.0f, 3.0f, -150.0f}, true);
    MakeSlope(0.5f, 60.0f);
    WorldObject* bot = AddBot(Vec3{300.0f, 12.0f, 0.0f}, 0.0f);
    ASSERT_NE(bot, nullptr);
    float worst = 1.0f;
    for (int i = 0; i < 200; ++i) {
        Tick();
        worst = std::min(worst, UpY(bot->body));
    }
    EXPECT_LT(bot->body->Position.y, 8.0f);  // it came down onto the slope
    EXPECT_GT(worst, 0.99f);
    EXPECT_GT(UpY(bot->body), 0.99f);
}

}  // namespace
