// Freeing a loaded level's objects.
#include <new>

#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/play/SnowEffect.h"

void FreeLevelObjects() {
    if (CurrentWorld) {
        delete CurrentWorld;
        CurrentWorld = nullptr;
    }
    delete CurrentCamera;
    CurrentCamera = nullptr;
    delete CurrentHero;
    CurrentHero = nullptr;
    // The hero's group and object lived in the world just freed.
    HeroGroup = nullptr;
    HeroObject = nullptr;
    if (CurrentSnow) {
        // The effect's destructor releases its system's texture slot and
        // deletes the system with its flakes.
        delete CurrentSnow;
        CurrentSnow = nullptr;
    }
}
