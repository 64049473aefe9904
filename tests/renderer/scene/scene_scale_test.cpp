// Bodies rebuilt by Entity::Scale on real Bullet: scaled and large bodies
// resting on level meshes and on static hulls at the game's gravity, and a
// repeated Scale with the same factors keeping the body it has.
#include <cmath>
#include <string>

#include "SceneFixture.h"

namespace {

constexpr float kGameGravity = -200;  // the demo levels' World.Gravity

class SceneScale : public SceneFixture {
public:
    void SetUp() override {
        SceneFixture::SetUp();
        scene->SetGravity(0, kGameGravity, 0);
        scene->SetSolverModel(8, 0);  // as the game sets it
    }

    // A box-shaped model made the way the 3DS builder makes one: a mesh of its
    // corners finished as a convex hull.
    EntityD3D* HullBox(float w, float h, float d) {
        std::vector<SceneVertex> v(8);
        for (int i = 0; i < 8; ++i) {
            v[i] = SceneVertex{};
            v[i].x = (i & 1 ? 0.5f : -0.5f) * w;
            v[i].y = (i & 2 ? 0.5f : -0.5f) * h;
            v[i].z = (i & 4 ? 0.5f : -0.5f) * d;
        }
        EntityD3D* e = Keep(scene->CreateMesh(8, v.data()));
        const int tris[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        scene->AddMeshTriangles(e, "default", 12, tris);
        EXPECT_TRUE(scene->FinishMeshAsConvexHull(e));
        return e;
    }

    // A level mesh like a terrain: a grid of square cells at height 0 over
    // x0 .. x0 + cells * cell and z -half .. half.
    LevelMeshD3D* Terrain(float x0, int cellsX, float half, float cell) {
        const int cellsZ = static_cast<int>(2 * half / cell);
        std::vector<SceneVertex> v;
        for (int j = 0; j <= cellsZ; ++j) {
            for (int i = 0; i <= cellsX; ++i) {
                SceneVertex s{};
                s.x = x0 + i * cell;
                s.z = -half + j * cell;
                v.push_back(s);
            }
        }
        std::vector<int> tris;
        for (int j = 0; j < cellsZ; ++j) {
            for (int i = 0; i < cellsX; ++i) {
                const int a = j * (cellsX + 1) + i, b = a + 1, c = a + cellsX + 1, d = c + 1;
                tris.insert(tris.end(), {a, c, b, b, c, d});
            }
        }
        LevelMesh* m =
            scene->CreateLevelMesh(static_cast<int>(v.size()), v.data(), Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
        meshes.push_back(m);
        scene->AddLevelMeshTriangles(m, "ground", static_cast<int>(tris.size() / 3), tris.data());
        scene->BuildLevelMeshCollision(m, false);
        return static_cast<LevelMeshD3D*>(m);
    }

    // The level object's placement: reset, scale, rotate, translate.
    static void Place(EntityD3D* e, Vec3 scale, float yaw, Vec3 at) {
        e->ResetTransform();
        e->Scale(scale.x, scale.y, scale.z);
        e->Rotate(0, yaw, 0);
        e->Translate(at.x, at.y, at.z);
    }
};

enum Ground { OnTerrain, OnStaticHull, OnStaticBox };

struct RestCase {
    const char* name;
    Ground ground;
    bool primitive;  // a box primitive instead of a hull mesh
    Vec3 size;       // the model's own size
    Vec3 scale;
    float mass, inertia;  // the level reader gives movable objects (2; 1, 1, 1), the car (5; 1, 1, 1)
};

// Every body is dropped from a quarter above where it rests and stepped for
// five simulated seconds: it must lie on its face at its scaled half height,
// upright and still, with the kit reporting the mass and inertia it was given.
TEST_F(SceneScale, ScaledAndLargeBodiesComeToRestOnWhatTheyLandOn) {
    const RestCase cases[] = {
        {"a crate of side 2 at scale 1", OnTerrain, false, {2, 2, 2}, {1, 1, 1}, 2, 1},
        {"the same crate at scale 2", OnTerrain, false, {2, 2, 2}, {2, 2, 2}, 2, 1},
        {"a crate of side 1 at scale 4", OnTerrain, false, {1, 1, 1}, {4, 4, 4}, 2, 1},
        {"a crate scaled (3, 1, 2)", OnTerrain, false, {2, 2, 2}, {3, 1, 2}, 2, 1},
        {"a rocket-shaped hull at scale 3", OnTerrain, false, {0.8f, 0.8f, 2.4f}, {3, 3, 3}, 1, 1},
        {"a box primitive rebuilt at scale 2", OnTerrain, true, {2, 2, 2}, {2, 2, 2}, 2, 1},
        {"a car-sized hull of mass 5", OnTerrain, false, {20, 14, 30}, {1, 1, 1}, 5, 1},
        {"a crate at scale 2 on a static hull", OnStaticHull, false, {2, 2, 2}, {2, 2, 2}, 2, 1},
        {"a crate at scale 2 on a static box", OnStaticBox, false, {2, 2, 2}, {2, 2, 2}, 2, 1},
    };
    // Terrain of 2.5-unit cells under the terrain cases; the static grounds
    // stand farther out, away from it.
    Terrain(-40, 48, 45, 2.5f);
    std::vector<EntityD3D*> bodies;
    int terrainSlot = 0, slabSlot = 0;
    for (const RestCase& c : cases) {
        Vec3 at;
        if (c.ground == OnTerrain) {
            at = Vec3{-20.0f + 30.0f * (terrainSlot % 4), 0, -20.0f + 40.0f * (terrainSlot / 4 % 2)};
            ++terrainSlot;
        } else {
            at = Vec3{200.0f + 40.0f * slabSlot++, 0, 0};
            // A slab 30 x 2 x 30 whose top is at height 0.
            EntityD3D* slab = c.ground == OnStaticBox ? Keep(scene->CreateBox(30, 2, 30)) : HullBox(1, 1, 1);
            Place(slab, c.ground == OnStaticBox ? Vec3{1, 1, 1} : Vec3{30, 2, 30}, 0, Vec3{at.x, -1, at.z});
            slab->SetPhysicsMode(PhysicsStatic);
            slab->SetMass(0, 1, 1, 1);
        }
        EntityD3D* e =
            c.primitive ? Keep(scene->CreateBox(c.size.x, c.size.y, c.size.z)) : HullBox(c.size.x, c.size.y, c.size.z);
        const float half = 0.5f * c.size.y * c.scale.y;
        Place(e, c.scale, 0.3f, Vec3{at.x, half + 0.25f, at.z});
        e->SetPhysicsMode(PhysicsDynamic);
        e->SetMass(c.mass, c.inertia, c.inertia, c.inertia);
        bodies.push_back(e);
    }
    for (int i = 0; i < 300; ++i) scene->Step(0.05f);
    for (size_t k = 0; k < bodies.size(); ++k) {
        const RestCase& c = cases[k];
        SCOPED_TRACE(c.name);
        EntityD3D* e = bodies[k];
        const D3DXMATRIX m = e->WorldMatrix();
        EXPECT_NEAR(m._42, 0.5f * c.size.y * c.scale.y, 0.05f);
        // Still upright: its own y axis points up.
        EXPECT_GT(m._22 / c.scale.y, 0.999f);
        const Vec3 v = e->GetVelocity();
        EXPECT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.1f);
        dFloat mass, ixx, iyy, izz;
        NewtonBodyGetMassMatrix(e->body, &mass, &ixx, &iyy, &izz);
        EXPECT_FLOAT_EQ(mass, c.mass);
        EXPECT_FLOAT_EQ(ixx, c.inertia);
        EXPECT_FLOAT_EQ(izz, c.inertia);
    }
}

// A scaled crate landing on a watched group of the level mesh: the face
// contacts name the face, so the watch latches with a vertical normal.
TEST_F(SceneScale, AScaledCrateOnALevelGroupLatchesItsWatch) {
    LevelMeshD3D* floor = Floor(2, -20, 20, 0, 20);
    EntityD3D* crate = HullBox(2, 2, 2);
    Place(crate, Vec3{2, 2, 2}, 0, Vec3{10, 2.5f, 0});
    crate->SetMass(2, 1, 1, 1);
    ASSERT_TRUE(scene->WatchLevelContact(floor, "g1", crate, 6));
    ASSERT_TRUE(scene->WatchLevelContact(floor, "g0", crate, 7));
    Steps(30);
    ASSERT_TRUE(scene->HasLevelContact(6));
    EXPECT_FALSE(scene->HasLevelContact(7));
    const ContactRecord r = scene->GetLevelContact(6);
    EXPECT_NEAR(std::fabs(r.normal.y), 1.0f, 1e-3f);
    EXPECT_NEAR(r.position.y, 0.0f, 0.05f);
}

// The first Scale builds the body; placing the entity again with the same
// factors, as WorldObject::SetRotation does at every turn, keeps it.
TEST_F(SceneScale, ScaleWithTheSameFactorsKeepsTheBodyItBuilt) {
    StaticBox(40, 1, 40, 0, -0.5f, 0);
    EntityD3D* e = HullBox(1, 2, 1);
    NewtonBody* finished = e->body;
    Place(e, Vec3{2, 2, 2}, 0, Vec3{0, 10, 0});
    NewtonBody* built = e->body;
    EXPECT_NE(built, finished);
    NewtonCollision* hull = NewtonBodyGetCollision(built);

    // What the kit keeps on the body: a joint, a material group, freezing.
    const int ice = scene->CreateMaterialGroup();
    e->SetMaterialGroup(ice);
    ASSERT_NE(e->CreateUpVector(Vec3{0, 1, 0}), nullptr);
    e->SetFrozen(true);

    Place(e, Vec3{2, 2, 2}, 0.5f, Vec3{3, 10, 0});
    EXPECT_EQ(e->body, built);
    EXPECT_EQ(NewtonBodyGetCollision(e->body), hull);
    EXPECT_NE(e->upVectorJoint, nullptr);
    EXPECT_TRUE(e->hasUpVector);
    EXPECT_FLOAT_EQ(e->GetUpVectorPin().y, 1);
    EXPECT_EQ(NewtonBodyGetMaterialGroupID(e->body), ice);
    // The body's matrix is the new placement, and it stays frozen there.
    Steps(20);
    Vec3 angles;
    const Vec3 p = e->GetPositionAndRotation(&angles);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, 10);
    EXPECT_NEAR(angles.x, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(e->ScaleFactors.y, 2);

    // As a new body would, a kept body that was moving stands still again...
    e->SetFrozen(false);
    e->SetVelocity(1, 2, 3);
    e->SetOmega(0, 1, 0);
    Place(e, Vec3{2, 2, 2}, 0, Vec3{0, 10, 0});
    EXPECT_EQ(e->body, built);
    EXPECT_FLOAT_EQ(e->GetVelocity().y, 0);
    EXPECT_FLOAT_EQ(e->GetOmega().y, 0);
    // ...takes its kept mass again (a static one becomes dynamic)...
    e->SetMass(3, 1, 1, 1);
    e->SetPhysicsMode(PhysicsStatic);
    Place(e, Vec3{2, 2, 2}, 0, Vec3{0, 10, 0});
    dFloat mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(e->body, &mass, &ixx, &iyy, &izz);
    EXPECT_FLOAT_EQ(mass, 3);
    // ...and, as before, has no transform callback: it falls and lands on its
    // end (half height 2) while the kept position stays where it was placed.
    Steps(120);
    EXPECT_NEAR(e->WorldMatrix()._42, 2.0f, 0.05f);
    EXPECT_FLOAT_EQ(e->Position.y, 10);

    // Other factors build a new hull of their size, without the joint.
    Place(e, Vec3{3, 3, 3}, 0, Vec3{0, 10, 0});
    EXPECT_NE(e->body, built);
    EXPECT_EQ(e->upVectorJoint, nullptr);
    dFloat lo[3], hi[3];
    const dFloat id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    NewtonCollisionCalculateAABB(NewtonBodyGetCollision(e->body), id, lo, hi);
    EXPECT_NEAR(hi[1], 3.0f, 1e-3f);
    EXPECT_EQ(NewtonBodyGetMaterialGroupID(e->body), scene->GetDefaultMaterialGroup());
}

// Factors that make no hull leave the body there; it is not taken for a body
// of those factors, so the next Scale with them tries to build again.
TEST_F(SceneScale, AScaleThatMakesNoHullKeepsTheOldBodyAndIsRetried) {
    EntityD3D* e = HullBox(1, 1, 1);
    Place(e, Vec3{2, 2, 2}, 0, Vec3{0, 0, 0});
    NewtonBody* built = e->body;
    Place(e, Vec3{INFINITY, 1, 1}, 0, Vec3{0, 0, 0});
    EXPECT_EQ(e->body, built);
    EXPECT_FALSE(e->bodyFromScale);
    Place(e, Vec3{INFINITY, 1, 1}, 0, Vec3{0, 0, 0});
    EXPECT_EQ(e->body, built);
    Place(e, Vec3{2, 2, 2}, 0, Vec3{0, 0, 0});
    EXPECT_NE(e->body, built);
    EXPECT_TRUE(e->bodyFromScale);
    // A factor of 0 flattens the points: the body is the kit's thin slab of them.
    built = e->body;
    Place(e, Vec3{0, 1, 1}, 0, Vec3{0, 0, 0});
    EXPECT_NE(e->body, built);
    EXPECT_TRUE(e->bodyFromScale);
    dFloat lo[3], hi[3];
    const dFloat id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    NewtonCollisionCalculateAABB(NewtonBodyGetCollision(e->body), id, lo, hi);
    EXPECT_LT(hi[0] - lo[0], 0.05f);
    EXPECT_NEAR(hi[1], 0.5f, 1e-3f);
}

}  // namespace
