// A scene on a renderer that has no device: enough for the physics, the
// table, the contacts and the animation.
#ifndef TESTS_RENDERER_SCENE_FIXTURE_H
#define TESTS_RENDERER_SCENE_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "EntityD3D.h"
#include "LevelMeshD3D.h"
#include "RendererD3D.h"
#include "SceneD3D.h"

// Gives each test a fresh scene under downward gravity and takes it apart afterwards. The builder
// helpers create entities and meshes through the scene and record them in two lists, which
// TearDown walks to destroy them. A test that destroys a recorded entity itself must first erase
// it from entities, or TearDown destroys it a second time.
class SceneFixture : public ::testing::Test {
public:
    void SetUp() override {
        renderer = std::make_unique<RendererD3D>(nullptr);
        owner = renderer.get();
        scene = new SceneD3D(renderer.get());
        // The call takes the address of the pointer, so owner is a member and that address stays
        // valid for the whole test.
        scene->AttachRenderer(&owner);
        scene->SetGravity(0, -10, 0);
    }
    void TearDown() override {
        // Watches go while the entities and meshes still exist, and the scene goes last because it
        // destroys both. The renderer outlives it, being freed with the fixture.
        scene->ClearContactWatches();
        scene->ClearLevelContactWatches();
        for (Entity* e : entities) scene->DestroyEntity(e);
        for (LevelMesh* m : meshes) scene->DestroyLevelMesh(m);
        delete scene;
    }

    // A null entity is returned as null and not recorded.
    EntityD3D* Keep(Entity* e) {
        if (e) entities.push_back(e);
        return static_cast<EntityD3D*>(e);
    }
    EntityD3D* Box(float w, float h, float d, float x, float y, float z) {
        EntityD3D* e = Keep(scene->CreateBox(w, h, d));
        e->ResetTransform();
        e->Translate(x, y, z);
        return e;
    }
    EntityD3D* Sphere(float r, float x, float y, float z) {
        EntityD3D* e = Keep(scene->CreateSphere(r));
        e->ResetTransform();
        e->Translate(x, y, z);
        return e;
    }
    EntityD3D* StaticBox(float w, float h, float d, float x, float y, float z) {
        EntityD3D* e = Box(w, h, d, x, y, z);
        e->SetPhysicsMode(PhysicsStatic);
        return e;
    }
    // A flat square level mesh at height y in groups of strips along x: group
    // g covers x in [x0 + g * width, x0 + (g + 1) * width].
    LevelMeshD3D* Floor(int groupCount, float x0, float width, float y, float depth = 10) {
        std::vector<SceneVertex> v;
        for (int g = 0; g <= groupCount; ++g) {
            for (float z : {-depth, depth}) {
                SceneVertex s{};
                s.x = x0 + g * width;
                s.y = y;
                s.z = z;
                s.u = s.v = 0;
                v.push_back(s);
            }
        }
        LevelMesh* m =
            scene->CreateLevelMesh(static_cast<int>(v.size()), v.data(), Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
        meshes.push_back(m);
        for (int g = 0; g < groupCount; ++g) {
            // Each column g adds vertex 2g at -depth and 2g + 1 at +depth, and neighbouring groups
            // share a column. Group 1 gets a to d = 2 to 5, so its triangles are 2, 3, 4 and 3, 5,
            // 4.
            const int a = 2 * g, b = a + 1, c = a + 2, d = a + 3;
            // Clockwise seen from above (the scene's winding), both triangles.
            const int tris[6] = {a, b, c, b, d, c};
            char name[16];
            std::snprintf(name, sizeof name, "g%d", g);
            scene->AddLevelMeshTriangles(m, name, 2, tris);
        }
        scene->BuildLevelMeshCollision(m, false);
        return static_cast<LevelMeshD3D*>(m);
    }
    // At the default dt, 60 steps make one second.
    void Steps(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) scene->Step(dt);
    }

    std::unique_ptr<RendererD3D> renderer;
    Renderer* owner = nullptr;
    SceneD3D* scene = nullptr;
    std::vector<Entity*> entities;
    std::vector<LevelMesh*> meshes;
};

#endif
