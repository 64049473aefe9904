// A level world over the fake back end for the creature and contact logic
// tests: a hero with its own group and fake entities, creatures of any kind
// given their behaviour records as the level file reader gives them, the
// built-in level parameters, and the process-wide generator seeded afresh.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "FakeBackEndScope.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelCreatures.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/BotAI.h"
#include "game/play/CarRide.h"
#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/play/SpiderAI.h"
#include "game/shell/ShellState.h"
#include "platform/crt/crt_rand.h"

// The process-wide generator's arithmetic, for predicting draws.
struct ReferenceRand {
    uint32_t state = 1;
    explicit ReferenceRand(uint32_t seed) : state(seed) {}
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// The fake scene with scripted contacts: Touch latches an id with a record
// naming the two entities; every flag asked for is logged.
class ScriptedScene : public FakeScene {
public:
    bool HasContact(int id) override {
        asked.push_back(id);
        return FakeScene::HasContact(id);
    }
    ContactRecord GetContact(int id) override {
        auto it = records.find(id);
        return it == records.end() ? ContactRecord{} : it->second;
    }
    void Touch(int id, Entity* a, Entity* b) {
        contacts.insert(id);
        ContactRecord r{};
        r.indexA = a ? a->GetIndex() : -1;
        r.indexB = b ? b->GetIndex() : -1;
        records[id] = r;
    }
    void ClearTouches() {
        contacts.clear();
        records.clear();
    }
    std::map<int, ContactRecord> records;
    std::vector<int> asked;
};

class CreatureWorld : public ::testing::Test {
protected:
    static constexpr uint32_t kSeed = 12345;

    void SetUp() override {
        LevelParams = LevelParamValues{};
        crt::srand(kSeed);
        GrimVorlakChasing = false;
        CarJumpLatch = false;
        for (uint32_t& k : KillCounts) k = 0;
        // Entity index 0 is what an empty record names: no entity has it.
        scene.nextIndex = 1;
        GameScene = &scene;
        fakes.renderer.SceneObject = &scene;
        CurrentWorld = new LevelWorld(&fakes.renderer);
        MakeHero(Vec3{0.0f, 0.0f, 0.0f});
    }

    void TearDown() override {
        EndCarRide();
        FreeLevelObjects();
        LevelParams = LevelParamValues{};
        GrimVorlakChasing = false;
        CarJumpLatch = false;
    }

    FakeEntity* Fake(Entity* e) { return static_cast<FakeEntity*>(e); }

    void MakeHero(Vec3 at) {
        const int32_t g = CurrentWorld->AddCreatureGroup();
        ASSERT_GE(g, 0);
        HeroGroup = CurrentWorld->creatureGroups[g];
        HeroGroup->kind = CreatureKind::Hero;
        HeroObject = HeroGroup->objects[HeroGroup->AddObject()];
        HeroObject->scene = &scene;
        HeroObject->mesh = scene.Make();
        HeroObject->body = scene.Make();
        HeroObject->body->Position = at;
        CurrentHero = new HeroController();
        CurrentHero->object = HeroObject;
        heroBody = Fake(HeroObject->body);
        heroMesh = Fake(HeroObject->mesh);
    }

    // The group of the kind (made on first use) and a new creature in it,
    // its body at `at`, with the record the level file reader gives it.
    WorldObject* AddCreature(uint32_t kind, Vec3 at, float heading, uint32_t staticBodies = 0) {
        CreatureGroup* group = nullptr;
        for (CreatureGroup* g : CurrentWorld->creatureGroups) {
            if (g && g->kind == kind && g != HeroGroup && g->staticBodies == staticBodies) group = g;
        }
        if (!group) {
            const int32_t slot = CurrentWorld->AddCreatureGroup();
            if (slot < 0) return nullptr;
            group = CurrentWorld->creatureGroups[slot];
            group->kind = kind;
            group->staticBodies = staticBodies;
        }
        const int32_t o = group->AddObject();
        if (o < 0) return nullptr;
        WorldObject* creature = group->objects[o];
        creature->scene = &scene;
        creature->mesh = scene.Make();
        creature->body = scene.Make();
        creature->body->Position = at;
        if (IsBehaviourKind(kind)) {
            AttachBehaviour(*creature, kind, staticBodies == 0 ? 2.0f : 0.0f);
            SetBehaviourHeading(*creature, kind, heading);
        }
        return creature;
    }

    // An object of the given kind (banana, car ...) with a fake mesh.
    WorldObject* AddObject(int32_t kind, Vec3 at) {
        ObjectGroup* group = nullptr;
        for (ObjectGroup* g : CurrentWorld->objectGroups) {
            if (g) group = g;
        }
        if (!group) group = CurrentWorld->objectGroups[CurrentWorld->AddObjectGroup()];
        WorldObject* object = group->objects[group->AddObject()];
        object->kind = kind;
        object->scene = &scene;
        object->mesh = scene.Make();
        object->mesh->Position = at;
        return object;
    }

    template <class Record>
    static Record& AI(WorldObject* creature) {
        return *static_cast<Record*>(creature->ai);
    }

    FakeBackEndScope fakes;
    ScriptedScene scene;  // the game's scene in these tests (fakes.scene is not used)
    FakeEntity* heroBody = nullptr;
    FakeEntity* heroMesh = nullptr;
};
