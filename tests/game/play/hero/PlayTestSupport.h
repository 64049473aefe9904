// Shared set-up of the play tests over the fake back end: a level world with
// the hero and fake-entity objects, and the log of the passes that ran.
#pragma once

#include <string>
#include <vector>

#include "FakeBackEndScope.h"
#include "game/level/LevelWorld.h"

// What the test's hooks saw happen, in order.
std::vector<std::string>& PassLog();

// A fresh world, camera and hero on the fakes (hero body at start, standing
// level at y = centre + 0 with a ground ray that hits y = 0), and the play
// values of a new level. Frees everything on destruction.
struct PlayWorld {
    explicit PlayWorld(FakeBackEndScope& fakes, float heroCentreY = 2.0f);
    ~PlayWorld();

    // Adds an object group / a creature group with n fake objects.
    ObjectGroup* AddObjects(int n, int32_t kind, const char* texture = "Textures/tree.jpg");
    CreatureGroup* AddCreatures(int n, uint32_t kind);

    FakeEntity* HeroBody();
    FakeEntity* HeroMesh();

    FakeBackEndScope& fakes;
};

FakeEntity* Fake(Entity* e);
