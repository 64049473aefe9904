// The debug reload of level 1, kept out of the program's entry file so that
// its tests can run it.
#include "game/shell/LevelReload.h"

#include "game/audio/SoundLayer.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelLoading.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/shell/ShellState.h"

void ReloadLevelOne() {
    // A ride under way belongs to the level that is about to be freed.
    EndCarRide();
    LoadLevelFile("Levels/Level1.bkl", GameScene);
    PlayLevelMusic("Music/Level1.mp3");
    FillSoundNames();
    CreateHero();
    if (!CurrentWorld || !HeroObject || !CurrentHero) return;

    const Vec3 start = *CurrentWorld->StartPosition();
    const float startHeading = *CurrentWorld->StartHeading();
    HeroObject->ResetTransform();
    if (HeroObject->body) HeroObject->body->ResetTransform();
    CurrentHero->heading = startHeading + 3.1415927f;
    HeroObject->SetRotation(0.0f, CurrentHero->heading, 0.0f);
    HeroObject->SetPosition(start.x, start.y, start.z);
    if (HeroObject->body) {
        HeroObject->body->Translate(start.x, start.y, start.z);
        HeroObject->body->MakeFrictionless();
    }
    HeroObject->PlaceBody();

    if (ChaseCamera* camera = CurrentCamera) {
        camera->yaw = startHeading;
        camera->UpdateAxes();
        camera->pitch = -0.5235988f;
        camera->UpdateAxes();
        camera->distance = 10.0f;
        const Vec3 p = HeroObject->position;
        camera->position =
            Vec3{p.x - camera->forward.x * camera->distance, p.y + 3.0f - camera->forward.y * camera->distance,
                 p.z - camera->forward.z * camera->distance};
    }
    // The old level's watches name entities that are gone.
    GameScene->ClearContactWatches();
    GameScene->ClearLevelContactWatches();
    RegisterLevelContactWatches();
}
