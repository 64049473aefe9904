// The scene's world, table, factories, ray cast, level meshes and entity
// physics on real Bullet.
#include <climits>
#include <cmath>
#include <limits>

#include "SceneFixture.h"

namespace {

constexpr float kPi = 3.1415927f;

using SceneWorld = SceneFixture;

TEST_F(SceneWorld, OneStepAdvancesTheSimulationAtMostASixtiethButAnimationsTheFullStep) {
    EntityD3D* ball = Sphere(0.5f, 0, 50, 0);
    scene->Step(0.05f);
    EXPECT_NEAR(ball->GetVelocity().y, -10.0f / 60, 1e-4f);
    scene->Step(0.0005f);
    EXPECT_NEAR(ball->GetVelocity().y, -10.0f / 60 - 0.01f, 1e-4f);
    // The kept position follows the moving body.
    EXPECT_LT(ball->Position.y, 50.0f);

    // A playing mesh entity advances by the dt given.
    std::vector<SceneVertex> v(4);
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2], v[i].u = v[i].v = 0;
    EntityD3D* m = Keep(scene->CreateMesh(4, v.data()));
    const int tri[3] = {0, 1, 2};
    ASSERT_TRUE(scene->AddMeshTriangles(m, "body", 1, tri));
    ASSERT_TRUE(scene->FinishMeshAsConvexHull(m));
    SceneVertex* frames[2] = {v.data(), v.data()};
    ASSERT_EQ(m->SetAnimationFrames(2, frames), 1);
    m->AddAnimation(0, 1, "all");
    m->SetFramesPerSecond(1);
    m->PlayAnimation("all");
    scene->Step(0.05f);
    EXPECT_FLOAT_EQ(m->time, 0.05f);
}

struct FactoryCase {
    const char* name;
    int kind;  // 0 box, 1 cylinder, 2 ellipsoid, 3 sphere
    float a, b, c;
    int vertices;
    int triangles;
};

TEST_F(SceneWorld, FactoryGeometryTable) {
    const FactoryCase cases[] = {
        {"box", 0, 1, 2, 3, 24, 12},
        {"cylinder r 0.5", 1, 0.5f, 2, 0, 20, 20},
        {"cylinder r 3", 1, 3, 2, 0, 26, 26},
        {"ellipsoid 1", 2, 1, 1, 1, 242, 220},
        {"ellipsoid 2,1,1", 2, 2, 1, 1, 288, 264},
        {"sphere 1", 3, 1, 0, 0, 242, 242},
        // Radii that would give no segments or unbounded ones are clamped.
        {"cylinder r -9", 1, -9, 1, 0, 6, 6},
        {"cylinder r -1000", 1, -1000, 1, 0, 6, 6},
        {"cylinder r 1e30", 1, 1e30f, 1, 0, 512, 512},
        {"sphere r -50", 3, -50, 0, 0, 18, 18},
    };
    for (const FactoryCase& c : cases) {
        Entity* e = nullptr;
        switch (c.kind) {
            case 0:
                e = scene->CreateBox(c.a, c.b, c.c);
                break;
            case 1:
                e = scene->CreateCylinder(c.a, c.b);
                break;
            case 2:
                e = scene->CreateEllipsoid(c.a, c.b, c.c);
                break;
            default:
                e = scene->CreateSphere(c.a);
                break;
        }
        EntityD3D* d = Keep(e);
        ASSERT_NE(d, nullptr) << c.name;
        EXPECT_EQ(d->GetVertexCount(), c.vertices) << c.name;
        ASSERT_EQ(d->groups.size(), 1u) << c.name;
        EXPECT_EQ(d->groups[0].name, "default");
        EXPECT_EQ(d->groups[0].TriangleCount(), c.triangles) << c.name;
        for (int i : d->groups[0].indices) {
            ASSERT_GE(i, 0);
            ASSERT_LT(i, d->GetVertexCount()) << c.name;
        }
    }
    EXPECT_EQ(scene->CreateCylinder(std::numeric_limits<float>::quiet_NaN(), 1), nullptr);
    EXPECT_EQ(scene->CreateSphere(std::numeric_limits<float>::infinity()), nullptr);
}

TEST_F(SceneWorld, BoxCornersAndColourAtCreation) {
    scene->Color = 0xFF112233;
    EntityD3D* a = Keep(scene->CreateBox(2, 4, 6));
    scene->Color = 0xFF445566;
    EntityD3D* b = Keep(scene->CreateBox(2, 4, 6));
    EXPECT_EQ(a->baseVertices[0].colour, 0xFF112233u);
    EXPECT_EQ(b->baseVertices[0].colour, 0xFF445566u);
    // Front face top-left corner and its texture coordinates.
    EXPECT_FLOAT_EQ(a->baseVertices[0].x, -1);
    EXPECT_FLOAT_EQ(a->baseVertices[0].y, 2);
    EXPECT_FLOAT_EQ(a->baseVertices[0].z, -3);
    EXPECT_FLOAT_EQ(a->baseVertices[3].u, 1);
    EXPECT_FLOAT_EQ(a->baseVertices[3].v, 1);
    EXPECT_EQ(a->groups[0].indices[3], 1);  // (b, d, c)
    EXPECT_EQ(a->groups[0].indices[4], 3);
}

TEST_F(SceneWorld, TableIndicesAndDestroy) {
    EntityD3D* a = Keep(scene->CreateBox(1, 1, 1));
    EntityD3D* b = Keep(scene->CreateBox(1, 1, 1));
    EXPECT_EQ(a->GetIndex(), 0);
    EXPECT_EQ(b->GetIndex(), 1);
    // A mesh entity has no index until it is finished.
    std::vector<SceneVertex> v(4);
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2], v[i].u = v[i].v = 0;
    EntityD3D* m = Keep(scene->CreateMesh(4, v.data()));
    EXPECT_EQ(m->GetIndex(), -1);
    EXPECT_EQ(scene->EntityCount(), 2);
    EXPECT_TRUE(scene->FinishMeshAsConvexHull(m));
    EXPECT_EQ(m->GetIndex(), 2);
    // Finishing twice is refused and does not enter the table again.
    EXPECT_FALSE(scene->FinishMeshAsConvexHull(m));
    EXPECT_FALSE(scene->FinishMeshAsEllipsoid(m, 1, 1, 1));
    EXPECT_EQ(scene->EntityCount(), 3);

    // After a reset new entities reuse index 0; destroying the old entity of
    // that index leaves the new one's slot alone.
    scene->ResetWorld();
    EntityD3D* c = Keep(scene->CreateBox(1, 1, 1));
    EXPECT_EQ(c->GetIndex(), 0);
    entities.erase(std::find(entities.begin(), entities.end(), a));
    scene->DestroyEntity(a);
    EXPECT_EQ(scene->TableEntry(0), c);
    // A mesh entity that never entered the table is deleted directly.
    EntityD3D* loose = static_cast<EntityD3D*>(scene->CreateMesh(4, v.data()));
    scene->DestroyEntity(loose);
    scene->DestroyEntity(nullptr);
}

TEST_F(SceneWorld, FinishReportsAHullTheKitCannotBuild) {
    // Points that are not all finite make no hull (a flat cloud makes a thin one).
    std::vector<SceneVertex> bad(4);
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, NAN, 1}};
    for (int i = 0; i < 4; ++i) bad[i].x = p[i][0], bad[i].y = p[i][1], bad[i].z = p[i][2], bad[i].u = bad[i].v = 0;
    EntityD3D* m = Keep(scene->CreateMesh(4, bad.data()));
    EXPECT_FALSE(scene->FinishMeshAsConvexHull(m));
    EXPECT_EQ(m->GetIndex(), -1);
    EXPECT_EQ(m->body, nullptr);
    // Without a body the entity's operations do nothing and do not crash.
    m->SetVelocity(1, 2, 3);
    EXPECT_FLOAT_EQ(m->GetVelocity().x, 0);
    m->AddImpulse(Vec3{0, 0, 0}, Vec3{1, 0, 0});
    m->SetFrozen(true);
    m->MakeFrictionless();
    EXPECT_EQ(m->CreateUpVector(Vec3{0, 1, 0}), nullptr);
    m->Scale(2, 2, 2);
    EXPECT_FALSE(m->Draw());
    EXPECT_FALSE(m->GetAutoFreeze());
    // The ellipsoid body can be had.
    EXPECT_TRUE(scene->FinishMeshAsEllipsoid(m, 1, 1, 1));
    EXPECT_NE(m->body, nullptr);
}

TEST_F(SceneWorld, MeshGroupsAppendWithAnOffset) {
    std::vector<SceneVertex> v(8);
    for (auto& x : v) x.x = x.y = x.z = x.u = x.v = 0;
    EntityD3D* m = Keep(scene->CreateMesh(8, v.data()));
    const int first[3] = {0, 2, 1};
    const int second[3] = {0, 1, 2};
    ASSERT_TRUE(scene->AddMeshTriangles(m, "skin", 1, first));
    ASSERT_TRUE(scene->AddMeshTriangles(m, "skin", 1, second));
    ASSERT_EQ(m->groups.size(), 1u);
    EXPECT_EQ(m->groups[0].indices, (std::vector<int>{0, 2, 1, 3, 4, 5}));
    EXPECT_TRUE(scene->AddMeshTriangles(m, "skin", 0, nullptr));
    const int uv[3] = {0, 1, 2};
    ASSERT_TRUE(scene->AddMeshTrianglesWithTexCoords(m, "cloth", 1, first, uv));
    EXPECT_TRUE(m->groups[1].texCoordFlag);
    EXPECT_FALSE(scene->AddMeshTriangles(nullptr, "x", 1, first));
    const int bad[3] = {0, -1, 2};
    EXPECT_FALSE(scene->AddMeshTriangles(m, "bad", 1, bad));
}

// Indices are checked when triangles are added: each, moved by the group's
// offset, names a vertex of the mesh, and a texture-coordinate index moved by
// it stays an int. A refused call changes nothing.
TEST_F(SceneWorld, MeshTrianglesMustNameVerticesOfTheMesh) {
    struct Case {
        const char* name;
        std::vector<int> before;  // added first to the group "g", when not empty
        bool beforeOk;
        std::vector<int> added;
        std::vector<int> uv;  // texture-coordinate indices of the second call, when not empty
        bool addedOk;
        std::vector<int> indices;  // the group afterwards; empty: no group
    };
    const Case cases[] = {
        {"inside a fresh group", {}, true, {0, 1, 7}, {}, true, {0, 1, 7}},
        {"past the end of a fresh group", {}, true, {0, 1, 8}, {}, false, {}},
        {"INT_MAX in a fresh group", {}, true, {0, INT_MAX, 1}, {}, false, {}},
        {"appended inside", {0, 2, 1}, true, {0, 1, 4}, {}, true, {0, 2, 1, 3, 4, 7}},
        {"appended past the end", {0, 2, 1}, true, {0, 1, 5}, {}, false, {0, 2, 1}},
        {"appended after a refused INT_MAX", {0, INT_MAX, 1}, false, {0, 1, 2}, {}, true, {0, 1, 2}},
        {"appended with INT_MAX itself", {0, 2, 1}, true, {0, 1, INT_MAX}, {}, false, {0, 2, 1}},
        {"texture index INT_MAX in a fresh group", {}, true, {0, 1, 2}, {0, 1, INT_MAX}, true, {0, 1, 2}},
        {"texture index past an int when appended", {0, 2, 1}, true, {0, 1, 2}, {0, 1, INT_MAX}, false, {0, 2, 1}},
    };
    std::vector<SceneVertex> v(8);
    for (auto& x : v) x.x = x.y = x.z = x.u = x.v = 0;
    for (const Case& c : cases) {
        EntityD3D* m = Keep(scene->CreateMesh(8, v.data()));
        ASSERT_NE(m, nullptr) << c.name;
        if (!c.before.empty()) {
            EXPECT_EQ(scene->AddMeshTriangles(m, "g", 1, c.before.data()), c.beforeOk) << c.name;
        }
        const bool ok = c.uv.empty() ? scene->AddMeshTriangles(m, "g", 1, c.added.data())
                                     : scene->AddMeshTrianglesWithTexCoords(m, "g", 1, c.added.data(), c.uv.data());
        EXPECT_EQ(ok, c.addedOk) << c.name;
        if (c.indices.empty()) {
            EXPECT_TRUE(m->groups.empty()) << c.name;
        } else {
            ASSERT_EQ(m->groups.size(), 1u) << c.name;
            EXPECT_EQ(m->groups[0].indices, c.indices) << c.name;
        }
    }
}

TEST_F(SceneWorld, TheTableRefusesBeyondItsCapacity) {
    // Made while there is room, finished once there is none.
    std::vector<SceneVertex> v(4);
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i) v[i].x = p[i][0], v[i].y = p[i][1], v[i].z = p[i][2], v[i].u = v[i].v = 0;
    EntityD3D* late = Keep(scene->CreateMesh(4, v.data()));
    ASSERT_NE(late, nullptr);
    // Bodies without vertices keep this cheap.
    for (int i = 0; i < kMaxEntities; ++i) {
        Entity* e = scene->CreateMesh(0, nullptr);
        ASSERT_TRUE(scene->FinishMeshAsEllipsoid(e, 0.5f, 0.5f, 0.5f)) << i;
        entities.push_back(e);
    }
    EXPECT_EQ(scene->CreateBox(1, 1, 1), nullptr);
    EXPECT_EQ(scene->CreateCylinder(1, 1), nullptr);
    EXPECT_EQ(scene->CreateEllipsoid(1, 1, 1), nullptr);
    EXPECT_EQ(scene->CreateSphere(1), nullptr);
    EXPECT_EQ(scene->CreateMesh(0, nullptr), nullptr);
    EXPECT_FALSE(scene->FinishMeshAsEllipsoid(late, 1, 1, 1));
    EXPECT_FALSE(scene->FinishMeshAsConvexHull(late));
    EXPECT_FALSE(late->finished);
    EXPECT_EQ(late->body, nullptr);
    EXPECT_EQ(scene->EntityCount(), kMaxEntities);
}

TEST_F(SceneWorld, RayCastStopsOnlyAtStaticEntitiesAndLevelMeshes) {
    EntityD3D* dynamicBox = Box(1, 1, 1, 2, 0, 0);
    dynamicBox->SetFrozen(true);
    EntityD3D* ghost = StaticBox(1, 1, 1, 3, 0, 0);
    ghost->SetPhysicsMode(PhysicsGhost);
    EntityD3D* wall = StaticBox(1, 1, 1, 6, 0, 0);
    Entity* hit = nullptr;
    double f = scene->RayCast(&hit, Vec3{0, 0.2f, 0}, Vec3{10, 0.2f, 0});
    EXPECT_NEAR(f, 0.55, 1e-3);
    EXPECT_EQ(hit, wall);

    // Nothing hit: 1.5, *hit untouched.
    Entity* untouched = dynamicBox;
    EXPECT_DOUBLE_EQ(scene->RayCast(&untouched, Vec3{0, 5, 0}, Vec3{10, 5, 0}), 1.5);
    EXPECT_EQ(untouched, dynamicBox);

    // Straight down onto the wall: its top at 0.45.
    hit = nullptr;
    EXPECT_NEAR(scene->RayCast(&hit, Vec3{6, 5, 0}, Vec3{6, -5, 0}), 0.45, 1e-3);
    EXPECT_EQ(hit, wall);
    // A level face above the wall is nearer: its fraction, *hit untouched.
    Floor(1, 5.5f, 1, 2);
    hit = nullptr;
    EXPECT_NEAR(scene->RayCast(&hit, Vec3{6, 5, 0}, Vec3{6, -5, 0}), 0.3, 1e-3);
    EXPECT_EQ(hit, nullptr);
}

TEST_F(SceneWorld, LevelMeshPlacementAndGroups) {
    SceneVertex v{};
    v.x = 1, v.y = 0, v.z = 0, v.u = v.v = 0;
    v.nx = 0.5f;
    LevelMesh* m = scene->CreateLevelMesh(1, &v, Vec3{0, 0, 0}, Vec3{0, 1.5707964f, 0}, Vec3{2, 2, 2});
    meshes.push_back(m);
    LevelMeshD3D* d = static_cast<LevelMeshD3D*>(m);
    EXPECT_NEAR(d->vertices[0].x, 0, 1e-5f);
    EXPECT_NEAR(d->vertices[0].z, -2, 1e-5f);
    EXPECT_FLOAT_EQ(d->vertices[0].nx, 0.5f);  // normals are not rotated

    const int tri[3] = {0, 0, 0};
    ASSERT_TRUE(scene->AddLevelMeshTriangles(m, "a", 1, tri));
    ASSERT_TRUE(scene->AddLevelMeshTriangles(m, "a", 1, tri));
    EXPECT_EQ(d->groups[0].indices.size(), 6u);  // appended unchanged
    const int outside[3] = {0, 1, 0};
    EXPECT_FALSE(scene->AddLevelMeshTriangles(m, "a", 1, outside));
    EXPECT_EQ(m->GetGroupCollisionMode("a"), 0);
    EXPECT_EQ(m->GetGroupCollisionMode("none"), -1);
    m->SetGroupCollisionMode("a", 1);
    EXPECT_EQ(m->GetGroupCollisionMode("a"), 0);
    m->SetGroupCollisionMode("a", 2);
    EXPECT_EQ(m->GetGroupCollisionMode("a"), 2);

    // Groups beyond what a face attribute can name are refused.
    for (int g = 1; g < kFaceAttributeGroupLimit; ++g) {
        char name[16];
        std::snprintf(name, sizeof name, "g%d", g);
        ASSERT_TRUE(scene->AddLevelMeshTriangles(m, name, 1, tri)) << g;
    }
    EXPECT_FALSE(scene->AddLevelMeshTriangles(m, "one too many", 1, tri));
    EXPECT_EQ(d->groups.size(), static_cast<size_t>(kFaceAttributeGroupLimit));
}

int g_levelBodies = 0;
dFloat CountLevelBodies(const NewtonBody* b, const dFloat*, int attribute, void*, dFloat) {
    if (!NewtonBodyGetUserData(b)) ++g_levelBodies;
    return 1.5f;
}

// The face attribute of the level face a vertical ray at (x, z) meets first,
// past any entity; 0 when it meets none.
int g_attribute = 0;
dFloat TakeAttribute(const NewtonBody* b, const dFloat*, int attribute, void*, dFloat t) {
    if (NewtonBodyGetUserData(b)) return 1.5f;  // an entity: look on past it
    g_attribute = attribute;
    return t;
}
int AttributeUnder(SceneD3D* scene, float x, float z) {
    g_attribute = 0;
    const dFloat p0[3] = {x, 5, z}, p1[3] = {x, -5, z};
    NewtonWorldRayCast(scene->World(), p0, p1, TakeAttribute, nullptr);
    return g_attribute;
}

TEST_F(SceneWorld, FaceAttributesPerGroupAndPerBuild) {
    LevelMeshD3D* floor = Floor(2, -10, 10, 0);
    const int c = floor->meshCounter;
    ASSERT_GE(c, 0);
    // The built faces carry build * 1000 + group + 1.
    EXPECT_EQ(AttributeUnder(scene, -5, 0), c * 1000 + 1);
    EXPECT_EQ(AttributeUnder(scene, 5, 0), c * 1000 + 2);
    EXPECT_EQ(AttributeUnder(scene, 25, 0), 0);

    // A sphere resting on group 1 latches a watch on "g1", not on "g0".
    EntityD3D* ball = Sphere(0.5f, 5, 0.6f, 0);
    ASSERT_TRUE(scene->WatchLevelContact(floor, "g1", ball, 10));
    ASSERT_TRUE(scene->WatchLevelContact(floor, "g0", ball, 11));
    Steps(20);
    EXPECT_TRUE(scene->HasLevelContact(10));
    EXPECT_FALSE(scene->HasLevelContact(11));
    EXPECT_NEAR(ball->Position.y, 0.5f, 0.03f);

    // A second build numbers its faces anew and replaces the first body.
    ASSERT_TRUE(scene->BuildLevelMeshCollision(floor, true));
    EXPECT_EQ(floor->meshCounter, c + 1);
    EXPECT_EQ(AttributeUnder(scene, -5, 0), (c + 1) * 1000 + 1);
    EXPECT_EQ(AttributeUnder(scene, 5, 0), (c + 1) * 1000 + 2);
    g_levelBodies = 0;
    const dFloat p0[3] = {5, 5, 0}, p1[3] = {5, -5, 0};
    NewtonWorldRayCast(scene->World(), p0, p1, CountLevelBodies, nullptr);
    EXPECT_EQ(g_levelBodies, 1);
    // The old watch names the old build and no longer matches.
    scene->ResetLevelContact(10);
    Steps(5);
    EXPECT_FALSE(scene->HasLevelContact(10));
}

TEST_F(SceneWorld, ImpulseMassAndFreezing) {
    EntityD3D* b = Box(1, 1, 1, 0, 100, 0);
    b->SetMass(2, 1, 1, 1);
    b->SetFrozen(true);
    // The point comes first, then the velocity change.
    b->AddImpulse(Vec3{0, 100, 0}, Vec3{1, 2, 3});
    Vec3 v = b->GetVelocity();
    EXPECT_FLOAT_EQ(v.x, 1);
    EXPECT_FLOAT_EQ(v.y, 2);
    EXPECT_FLOAT_EQ(v.z, 3);

    // A tiny mass makes the body static: it is reported as 0 and does not fall.
    EntityD3D* tiny = Box(1, 1, 1, 10, 100, 0);
    tiny->SetMass(0.001f, 1, 1, 1);
    dFloat m, ix, iy, iz;
    NewtonBodyGetMassMatrix(tiny->body, &m, &ix, &iy, &iz);
    EXPECT_FLOAT_EQ(m, 0);
    Steps(10);
    EXPECT_FLOAT_EQ(tiny->GetPositionAndRotation(nullptr).y, 100);

    // Ghost mode keeps the mass; an unknown mode changes nothing.
    b->SetPhysicsMode(PhysicsGhost);
    NewtonBodyGetMassMatrix(b->body, &m, &ix, &iy, &iz);
    EXPECT_FLOAT_EQ(m, 2);
    b->SetPhysicsMode(7);
    EXPECT_EQ(b->physicsMode, PhysicsGhost);
    b->SetPhysicsMode(PhysicsStatic);
    NewtonBodyGetMassMatrix(b->body, &m, &ix, &iy, &iz);
    EXPECT_FLOAT_EQ(m, 0);
    b->SetPhysicsMode(PhysicsDynamic);
    NewtonBodyGetMassMatrix(b->body, &m, &ix, &iy, &iz);
    EXPECT_FLOAT_EQ(m, 2);
}

TEST_F(SceneWorld, UpVectorKeepsAnEntityUpright) {
    StaticBox(40, 1, 40, 0, -0.5f, 0);
    EntityD3D* hero = Box(0.5f, 2, 0.5f, 0, 1.02f, 0);
    JointHandle j = hero->CreateUpVector(Vec3{0, 1, 0});
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(hero->hasUpVector);
    hero->AddImpulse(Vec3{0, 2, 0}, Vec3{5, 0, 0});
    Steps(120);
    D3DXMATRIX w = hero->WorldMatrix();
    EXPECT_GT(w._22, 0.995f);
    EXPECT_FLOAT_EQ(hero->GetUpVectorPin().y, 1);
    // Scale rebuilds the body: the joint went with the old one.
    hero->Scale(1, 1, 1);
    EXPECT_EQ(hero->upVectorJoint, nullptr);
    EXPECT_FALSE(hero->hasUpVector);
    EXPECT_FLOAT_EQ(hero->GetUpVectorPin().y, 0);
}

TEST_F(SceneWorld, TransformOperationsCompose) {
    EntityD3D* e = Keep(scene->CreateBox(1, 1, 1));
    e->ResetTransform();
    e->Translate(1, 2, 3);
    e->Translate(1, 2, 3);
    Vec3 p = e->GetPositionAndRotation(nullptr);
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.z, 6);
    EXPECT_FLOAT_EQ(e->Position.y, 2);

    e->ResetTransform();
    e->Rotate(0, kPi / 2, 0);
    e->Translate(5, 0, 0);
    D3DXMATRIX w = e->WorldMatrix();
    D3DXVECTOR3 in(1, 0, 0), out;
    D3DXVec3TransformCoord(&out, &in, &w);
    EXPECT_NEAR(out.x, 5, 1e-5f);
    EXPECT_NEAR(out.z, -1, 1e-5f);

    // Yaw about the vertical axis reads back as the first angle.
    e->ResetTransform();
    e->Rotate(0, 0.7f, 0);
    Vec3 angles;
    e->GetPositionAndRotation(&angles);
    EXPECT_NEAR(angles.x, 0.7f, 1e-5f);
    EXPECT_NEAR(angles.y, 0, 1e-5f);
    EXPECT_NEAR(angles.z, 0, 1e-5f);
}

// Angles read back exactly: an unturned body gives +0 for each and its
// position as placed, the smallest turn shows.
TEST_F(SceneWorld, PositionAndRotationOfUnturnedAndBarelyTurnedBodies) {
    struct Case {
        const char* name;
        float yaw, pitch, roll;
        float x, y, z;
    } const cases[] = {
        {"unturned at the park", 0, 0, 0, 0, -3000, 0},
        {"unturned elsewhere", 0, 0, 0, 12.5f, 7.25f, -3.5f},
        {"yaw 1e-4", 1e-4f, 0, 0, 0, -3000, 0},
        {"pitch 1e-4", 0, 1e-4f, 0, 1, 2, 3},
        {"roll 1e-4", 0, 0, 1e-4f, 1, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityD3D* e = Keep(scene->CreateEllipsoid(1, 1, 1));
        e->ResetTransform();
        if (c.yaw != 0 || c.pitch != 0 || c.roll != 0) e->Rotate(c.pitch, c.yaw, c.roll);
        e->Translate(c.x, c.y, c.z);
        Vec3 angles{9, 9, 9};
        const Vec3 p = e->GetPositionAndRotation(&angles);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.z, c.z);
        const float want[3] = {c.yaw, c.roll, c.pitch};
        const float got[3] = {angles.x, angles.y, angles.z};
        for (int i = 0; i < 3; ++i) {
            if (want[i] == 0) {
                EXPECT_EQ(got[i], 0.0f) << i;
                if (c.yaw == 0 && c.pitch == 0 && c.roll == 0) {
                    EXPECT_FALSE(std::signbit(got[i])) << i;
                }
            } else {
                EXPECT_NEAR(got[i], want[i], 1e-6f) << i;
            }
        }
        // Without the angles, the same position.
        const Vec3 q = e->GetPositionAndRotation(nullptr);
        EXPECT_EQ(q.y, c.y);
    }
}

TEST_F(SceneWorld, AfterScaleTheDrawingFollowsTheBodyButPositionDoesNot) {
    EntityD3D* e = Keep(scene->CreateBox(1, 1, 1));
    e->ResetTransform();
    e->Scale(2, 2, 2);
    e->Translate(0, 10, 0);
    Steps(30);
    EXPECT_FLOAT_EQ(e->Position.y, 10);
    EXPECT_LT(e->WorldMatrix()._42, 9.9f);
    EXPECT_FLOAT_EQ(e->ScaleFactors.x, 2);
    // The rebuilt hull is the scaled box.
    dFloat lo[3], hi[3];
    const dFloat id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    NewtonCollisionCalculateAABB(NewtonBodyGetCollision(e->body), id, lo, hi);
    EXPECT_NEAR(hi[0], 1, 1e-3f);
}

TEST_F(SceneWorld, MaterialGroupsLeaveWatchingToTheDefaultGroup) {
    int def = scene->GetDefaultMaterialGroup();
    int ice = scene->CreateMaterialGroup();
    EXPECT_NE(ice, def);
    scene->SetMaterialPair(def, ice, false, 0.1f, 0.1f, 0, 0);
    StaticBox(10, 1, 10, 0, 0, 0);
    EntityD3D* ball = Sphere(0.5f, 0, 1.2f, 0);
    ball->SetMaterialGroup(ice);
    Steps(60);
    EXPECT_LT(ball->Position.y, -1);
}

}  // namespace

// The projectile pool's idle bodies wait frozen, piled on one parking point,
// and every drawn frame parks the ghost meshes of the drawn models there too.
// A ghost touches nothing, so the pile stays frozen where it was put; a body
// launched out of the pile still flies.
TEST_F(SceneWorld, AGhostParkedAmongFrozenBodiesLeavesThemFrozen) {
    std::vector<EntityD3D*> pile;
    for (int i = 0; i < 20; ++i) {
        EntityD3D* e = Keep(scene->CreateEllipsoid(1, 1, 1));
        ASSERT_NE(e, nullptr);
        e->SetPhysicsMode(PhysicsDynamic);
        e->SetMass(1, 1, 1, 1);
        e->SetVelocity(0, 0, 0);
        e->ResetTransform();
        e->Translate(0, -3000, 0);
        e->SetFrozen(true);
        pile.push_back(e);
    }
    EntityD3D* mesh = Box(2, 4, 2, 0, 0, 0);
    mesh->SetMass(1, 1, 1, 1);
    mesh->SetPhysicsMode(PhysicsGhost);
    mesh->SetFrozen(false);
    for (int frame = 0; frame < 6; ++frame) {
        mesh->ResetTransform();
        mesh->Translate(0, 5, 0);  // drawn here
        mesh->ResetTransform();
        mesh->Translate(0.5f, -3000, 0);  // and parked
        scene->Step(0.05f);
    }
    for (EntityD3D* e : pile) {
        const Vec3 p = e->GetPositionAndRotation(nullptr);
        const Vec3 v = e->GetVelocity();
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, -3000.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(v.x * v.x + v.y * v.y + v.z * v.z, 0.0f);
    }

    EntityD3D* thrown = pile[0];
    thrown->SetFrozen(false);
    thrown->ResetTransform();
    thrown->Translate(0, 100, 0);
    thrown->AddImpulse(Vec3{0, 100, 0}, Vec3{0, 0, 10});
    Steps(30);
    const Vec3 p = thrown->GetPositionAndRotation(nullptr);
    EXPECT_GT(p.z, 3.0f);
    EXPECT_LT(p.y, 100.0f);
}
