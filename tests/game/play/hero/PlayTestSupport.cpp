/*
 * Builds a small playable level on the fake scene and renderer, and takes it down again. The
 * constructor replaces the global world, camera and hero, then puts the play values back to those
 * of a new level. AddObjects and AddCreatures append groups to the current world, so they need a
 * live PlayWorld. Because this state is global, a second PlayWorld would free the objects of the
 * first, so keep one alive at a time.
 */
#include "PlayTestSupport.h"

#include "game/level/LevelFile.h"
#include "game/level/LevelState.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroControl.h"
#include "game/play/HeroController.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"

FakeEntity* Fake(Entity* e) {
    // The cast is unchecked: e must really be a FakeEntity, as the ones the fake scene makes.
    return static_cast<FakeEntity*>(e);
}

std::vector<std::string>& PassLog() {
    static std::vector<std::string> log;
    return log;
}

PlayWorld::PlayWorld(FakeBackEndScope& f, float heroCentreY) : fakes(f) {
    // The ride ends before the level objects go, because ending it still changes the car's mesh.
    EndCarRide();
    FreeLevelObjects();
    CurrentWorld = new LevelWorld(&fakes.renderer);
    CurrentCamera = new ChaseCamera(&fakes.renderer);
    const int32_t g = CurrentWorld->AddCreatureGroup();
    CreatureGroup* group = CurrentWorld->creatureGroups[g];
    group->kind = CreatureKind::Hero;
    WorldObject* hero = group->objects[group->AddObject()];
    hero->scene = &fakes.scene;
    hero->mesh = fakes.scene.Make();
    hero->body = fakes.scene.Make();
    hero->modelCentre = Vec3{0.0f, heroCentreY, 0.0f};
    CurrentHero = new HeroController();
    CurrentHero->Attach(hero, 2.0f);
    HeroGroup = group;
    HeroObject = hero;
    ResetHeroMotion();
    PlayTime = 0.0f;
    Paused = false;
    EndTimer = 0.0f;
    FirstPersonView = false;
    BananaTotal = 0;
    PassLog().clear();
}

PlayWorld::~PlayWorld() {
    EndCarRide();
    FreeLevelObjects();
    FirstPersonView = false;
    Paused = false;
}

ObjectGroup* PlayWorld::AddObjects(int n, int32_t kind, const char* texture) {
    ObjectGroup* group = CurrentWorld->objectGroups[CurrentWorld->AddObjectGroup()];
    group->SetTexture(texture);
    for (int i = 0; i < n; ++i) {
        WorldObject* o = group->objects[group->AddObject()];
        o->scene = &fakes.scene;
        o->mesh = fakes.scene.Make();
        o->kind = kind;
    }
    return group;
}

CreatureGroup* PlayWorld::AddCreatures(int n, uint32_t kind) {
    CreatureGroup* group = CurrentWorld->creatureGroups[CurrentWorld->AddCreatureGroup()];
    group->kind = kind;
    for (int i = 0; i < n; ++i) {
        WorldObject* o = group->objects[group->AddObject()];
        o->scene = &fakes.scene;
        o->mesh = fakes.scene.Make();
        // Creatures get a body besides their mesh; AddObjects sets a mesh only.
        o->body = fakes.scene.Make();
    }
    return group;
}

FakeEntity* PlayWorld::HeroBody() {
    return Fake(HeroObject->body);
}
FakeEntity* PlayWorld::HeroMesh() {
    return Fake(HeroObject->mesh);
}
