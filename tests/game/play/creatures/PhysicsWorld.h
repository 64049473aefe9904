// A small level on the real physics scene (Bullet behind the kit, no device:
// bodies need none): a floor of level mesh, static walls, the hero and
// creatures with the records the level file reader gives them, ticked as
// play ticks them: the hero's physics step, the creatures, the contact rules,
// then the contact flags cleared.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "RendererD3D.h"
#include "SceneD3D.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelCreatures.h"
#include "game/level/LevelWorld.h"
#include "game/play/BotAI.h"
#include "game/play/CarRide.h"
#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/HeroController.h"
#include "game/play/HeroTick.h"
#include "game/play/SpiderAI.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "platform/crt/crt_rand.h"

class PhysicsWorld : public ::testing::Test {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override {
        LevelParams = LevelParamValues{};
        crt::srand(7);
        GrimVorlakChasing = false;
        CarJumpLatch = false;
        for (uint32_t& k : KillCounts) k = 0;
        renderer = std::make_unique<RendererD3D>(nullptr);
        owner = renderer.get();
        scene = new SceneD3D(renderer.get());
        scene->AttachRenderer(&owner);
        scene->SetGravity(0.0f, LevelParams.World.Gravity, 0.0f);
        renderer->SceneObject = scene;
        GameRenderer = renderer.get();
        GameScene = scene;
        CurrentWorld = new LevelWorld(renderer.get());
        MakeFloor(200.0f);
    }

    void TearDown() override {
        EndCarRide();
        scene->ClearContactWatches();
        FreeLevelObjects();  // the world destroys its objects' entities and the level mesh
        for (Entity* e : extras) scene->DestroyEntity(e);
        extras.clear();
        delete scene;
        scene = nullptr;
        renderer->SceneObject = nullptr;
        GameScene = nullptr;
        GameRenderer = nullptr;
        LevelParams = LevelParamValues{};
        GrimVorlakChasing = false;
    }

    // A flat square of level mesh at y = 0, half-side h.
    void MakeFloor(float h) {
        SceneVertex v[4];
        const float corners[4][2] = {{-h, -h}, {-h, h}, {h, -h}, {h, h}};
        for (int i = 0; i < 4; ++i) {
            v[i] = SceneVertex{};
            v[i].x = corners[i][0];
            v[i].y = 0.0f;
            v[i].z = corners[i][1];
            v[i].u = v[i].v = 0.0f;
        }
        LevelMesh* mesh = scene->CreateLevelMesh(4, v, Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{1, 1, 1});
        const int tris[6] = {0, 1, 2, 1, 3, 2};
        scene->AddLevelMeshTriangles(mesh, "ground", 2, tris);
        scene->BuildLevelMeshCollision(mesh, false);
        CurrentWorld->levelMesh = mesh;
    }

    // A static box (a wall the sight rays stop at).
    Entity* StaticBox(float w, float h, float d, Vec3 at) {
        Entity* e = scene->CreateBox(w, h, d);
        e->SetPhysicsMode(PhysicsStatic);
        e->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
        e->ResetTransform();
        e->Translate(at.x, at.y, at.z);
        extras.push_back(e);
        return e;
    }

    // The hero: a ball body of radius 2 (mass 2, or static) and a ghost mesh.
    void MakeHero(Vec3 at, bool staticBody = false) {
        const int32_t g = CurrentWorld->AddCreatureGroup();
        ASSERT_GE(g, 0);
        HeroGroup = CurrentWorld->creatureGroups[g];
        HeroGroup->kind = CreatureKind::Hero;
        HeroObject = HeroGroup->objects[HeroGroup->AddObject()];
        HeroObject->scene = scene;
        HeroObject->mesh = scene->CreateBox(1.0f, 1.0f, 1.0f);
        HeroObject->body = scene->CreateSphere(2.0f);
        CurrentHero = new HeroController();
        ASSERT_TRUE(CurrentHero->Attach(HeroObject, staticBody ? 0.0f : 2.0f));
        Place(HeroObject->body, at);
        heroBody = HeroObject->body;
    }

    // A creature of the kind with a ball body of the radius given, its record
    // attached as the level file reader attaches it.
    WorldObject* AddCreature(uint32_t kind, Vec3 at, float heading, uint32_t staticBodies = 0, float radius = 2.0f) {
        CreatureGroup* group = nullptr;
        for (CreatureGroup* g : CurrentWorld->creatureGroups)
            if (g && g != HeroGroup && g->kind == kind && g->staticBodies == staticBodies) group = g;
        if (!group) {
            const int32_t slot = CurrentWorld->AddCreatureGroup();
            if (slot < 0) return nullptr;
            group = CurrentWorld->creatureGroups[slot];
            group->kind = kind;
            group->staticBodies = staticBodies;
        }
        WorldObject* creature = group->objects[group->AddObject()];
        creature->scene = scene;
        creature->mesh = scene->CreateBox(1.0f, 1.0f, 1.0f);
        creature->body = scene->CreateSphere(radius);
        if (!AttachBehaviour(*creature, kind, staticBodies == 0 ? 2.0f : 0.0f)) return nullptr;
        SetBehaviourHeading(*creature, kind, heading);
        Place(creature->body, at);
        creature->body->MakeFrictionless();
        // The hero's body against every creature body of the kind.
        scene->WatchContact(heroBody, creature->body, static_cast<int>(kind));
        return creature;
    }

    // An object of the kind (a banana is a ghost, as the level reader makes it).
    WorldObject* AddObject(int32_t kind, Vec3 at) {
        ObjectGroup* group = nullptr;
        for (ObjectGroup* g : CurrentWorld->objectGroups)
            if (g) group = g;
        if (!group) group = CurrentWorld->objectGroups[CurrentWorld->AddObjectGroup()];
        WorldObject* object = group->objects[group->AddObject()];
        object->scene = scene;
        object->mesh = scene->CreateBox(2.0f, 2.0f, 2.0f);
        object->kind = kind;
        if (kind == ObjectKind::Banana) {
            object->mesh->SetPhysicsMode(PhysicsGhost);
            object->mesh->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
            scene->WatchContact(heroBody, object->mesh, GameContactId::Banana);
        }
        object->SetPosition(at.x, at.y, at.z);
        return object;
    }

    static void Place(Entity* e, Vec3 at) {
        e->ResetTransform();
        e->Translate(at.x, at.y, at.z);
    }

    // One logic tick of play from the hero's physics step on.
    void Tick() {
        EndHeroTick(AppState, kDt);
        UpdateCreatures();
        UpdateContacts();
        for (int id : {1, 2, 3, 4, 777, 956, 966, 983}) scene->ResetContact(id);
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }

    template <class Record>
    static Record& AI(WorldObject* creature) {
        return *static_cast<Record*>(creature->ai);
    }

    std::unique_ptr<RendererD3D> renderer;
    Renderer* owner = nullptr;
    SceneD3D* scene = nullptr;
    Entity* heroBody = nullptr;
    std::vector<Entity*> extras;
};
