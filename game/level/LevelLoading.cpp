// The 51 loading steps of a level.
#include "game/level/LevelLoading.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelWorld.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroControl.h"
#include "game/play/HeroController.h"
#include "game/play/PlayCalls.h"
#include "game/play/PlayFrame.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"

Entity* BlobShadow = nullptr;

namespace {

constexpr int kLastStep = 50;
constexpr float kPi = 3.1415927f;
constexpr int kLevelLight = 6;

// The contact ids the play rules ask for.
constexpr int kContactRocket = 777;
constexpr int kContactExit = 956;
constexpr int kContactCar = 966;
constexpr int kContactBanana = 983;
// Steps 39 to 46 reset one id each, in this order.
constexpr int kResetOrder[8] = {2, 3, 1, 4, kContactBanana, kContactRocket, kContactExit, kContactCar};

// A level that cannot be played: its cause on standard error, the game's
// message, then the process ends with a failure status.
[[noreturn]] void FailLevelLoad(const char* levelFile, const char* why) {
    std::fprintf(stderr, "Brakka: cannot load level \"%s\": %s\n", levelFile ? levelFile : "(none)",
                 why && *why ? why : "unknown error");
    std::fflush(stderr);
    MessageBoxA(GameWindow, "Error in Loading Level", "Error", MB_OK);
    std::exit(EXIT_FAILURE);
}

// Puts the hero on the start place, facing the start heading + pi.
void PlaceHeroAtStart(bool stop) {
    HeroController* hero = CurrentHero;
    if (!hero || !hero->object || !CurrentWorld) return;
    WorldObject* object = hero->object;
    Entity* body = object->body;
    const Vec3 start = CurrentWorld->startPosition;
    object->ResetTransform();
    if (body) body->ResetTransform();
    object->SetPosition(start.x, start.y, start.z);
    if (body) body->Translate(start.x, start.y, start.z);
    hero->heading = CurrentWorld->startHeading + kPi;
    object->SetRotation(0.0f, hero->heading, 0.0f);
    if (stop && body) body->SetVelocity(0.0f, 0.0f, 0.0f);
}

Entity* HeroBody() {
    HeroController* hero = CurrentHero;
    return (hero && hero->object) ? hero->object->body : nullptr;
}

void RunStep(int step, const char* levelFile, const char* musicFile) {
    Scene* scene = GameScene;
    ChaseCamera* camera = CurrentCamera;
    HeroController* hero = CurrentHero;
    switch (step) {
    case 0:
        MusicPlayer.Release();
        EffectsPlayer.Release();
        break;
    case 1:
        GameSoundSystem = SoundSystem::Instance();
        if (GameSoundSystem) GameSoundSystem->Init(false);
        break;
    case 2:
        // A ride still under way ends before any entity of the old level goes:
        // its ride body is destroyed while its table index is still its own.
        EndCarRide();
        if (scene) {
            for (Projectile& rocket : RocketPool) {
                if (rocket.entity) scene->DestroyEntity(rocket.entity);
                rocket.entity = nullptr;
            }
            for (Projectile& ball : SnowballPool) {
                if (ball.entity) scene->DestroyEntity(ball.entity);
                ball.entity = nullptr;
            }
            scene->DestroyEntity(BlobShadow);
        }
        BlobShadow = nullptr;
        break;
    case 3:
        if (scene) scene->ResetWorld();
        break;
    case 4:
        if (!scene) break;
        scene->Color = 0xFF141414;
        BlobShadow = scene->CreateEllipsoid(1.0f, 0.05f, 0.5f);
        if (BlobShadow) {
            BlobShadow->SetGroupDiffuse("default", 0.01f, 0.01f, 0.01f);
            BlobShadow->SetGroupAmbient("default", 0.01f, 0.01f, 0.01f);
            BlobShadow->SetPhysicsMode(PhysicsGhost);
            BlobShadow->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
            BlobShadow->ResetTransform();
            BlobShadow->Translate(0.0f, -10.0f, 0.0f);
        }
        break;
    case 5:
        if (scene) scene->ClearLevelContactWatches();
        break;
    case 6:
        if (scene) scene->ClearContactWatches();
        break;
    case 7:
        // Every on-foot value starts afresh, the ground height and the
        // on-ground flag too: a new level never starts on the old one's ground.
        ResetHeroMotion();
        PlayTime = 0.0f;
        break;
    case 8:
        Paused = false;
        break;
    case 9:
        FirstPersonView = false;
        break;
    case 10:
        GrimVorlakChasing = false;
        break;
    case 11:
        EndTimer = 0.0f;
        break;
    case 12:
    case 13:
    case 14:
    case 15:
        KillCounts[step - 12] = 0;
        break;
    case 16:
        if (scene) scene->DeleteLight(kLevelLight);
        break;
    case 17:
        if (scene) scene->CreateLight(LightDirectional, kLevelLight);
        break;
    case 18:
        if (scene) scene->SetLightDirection(0.0f, -1.0f, 0.0f, kLevelLight);
        break;
    case 19:
        if (scene) scene->SetLightDiffuse(0.3f, 0.3f, 0.3f, kLevelLight);
        break;
    case 20:
        if (scene) {
            scene->SetLightAmbient(LevelParams.World.AmbientR, LevelParams.World.AmbientG, LevelParams.World.AmbientB,
                                   kLevelLight);
        }
        break;
    case 21:
        if (scene) scene->EnableLight(kLevelLight);
        break;
    case 22:
        if (GameRenderer) GameRenderer->SetLighting(true);
        break;
    case 23:
        ResetListener();
        break;
    case 24:
        FreeLevelObjects();
        break;
    case 25:
        if (!LoadLevelFile(levelFile, scene)) FailLevelLoad(levelFile, LevelFileError());
        break;
    case 26:
        CreateRocketPool();
        CreateSnowballPool();
        break;
    case 27:
        if (!CreateHero()) FailLevelLoad(levelFile, "no room or no model for the hero");
        break;
    case 28:
        if (hero && hero->object) {
            hero->object->ResetTransform();
            if (Entity* body = hero->object->body) body->ResetTransform();
        }
        break;
    case 29:
        if (hero && hero->object && CurrentWorld) {
            hero->heading = CurrentWorld->startHeading + kPi;
            hero->object->SetRotation(0.0f, hero->heading, 0.0f);
        }
        break;
    case 30:
        if (hero && hero->object && CurrentWorld) {
            const Vec3 s = CurrentWorld->startPosition;
            hero->object->SetPosition(s.x, s.y, s.z);
            if (Entity* body = hero->object->body) body->Translate(s.x, s.y, s.z);
        }
        break;
    case 31:
        if (Entity* body = HeroBody()) body->MakeFrictionless();
        break;
    case 32:
        if (hero && hero->object) hero->object->PlaceBody();
        break;
    case 33:
        if (camera && CurrentWorld) {
            camera->yaw = CurrentWorld->startHeading;
            camera->UpdateAxes();
        }
        break;
    case 34:
        if (camera) {
            camera->pitch = -0.5235988f;
            camera->UpdateAxes();
        }
        break;
    case 35:
        if (camera) camera->distance = 10.0f;
        break;
    case 36:
        if (camera) {
            if (Entity* body = HeroBody()) {
                const Vec3 b = body->Position;
                camera->position = Vec3{b.x - camera->forward.x * camera->distance,
                                        b.y + 3.0f - camera->forward.y * camera->distance,
                                        b.z - camera->forward.z * camera->distance};
            }
        }
        break;
    case 37:
        CreateSnow();
        break;
    case 38:
        RegisterLevelContactWatches();
        break;
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
        if (scene) scene->ResetContact(kResetOrder[step - 39]);
        break;
    case 47:
        FillSoundNames();
        break;
    case 48:
        // A music file that cannot be played leaves the level without music.
        PlayLevelMusic(musicFile);
        break;
    case 49:
        if (scene) scene->Step(0.1f);
        break;
    case 50:
        PlaceHeroAtStart(true);
        break;
    default:
        break;
    }
}

}  // namespace

bool LoadLevelStep(const char* levelFile, const char* musicFile) {
    if (LoadStep > kLastStep) return true;
    const int step = LoadStep < 0 ? 0 : LoadStep;
    RunStep(step, levelFile, musicFile);
    LoadStep = step + 1;
    return step == kLastStep;
}

const char* LoadStepText(int32_t step) {
    if (step < 0) step = 0;
    if (step <= 1) return "Setting Up Sound...";
    if (step == 2) return "Resetting Objects...";
    if (step == 3) return "Resetting World...";
    if (step == 4) return "Creating Shadow...";
    if (step <= 6) return "Clearing Events...";
    if (step <= 15) return "Clearing Global Variables...";
    if (step <= 22) return "Setting Lights...";
    if (step <= 24) return "Resetting Level Variables...";
    if (step == 25) return "Loading Level...";
    if (step == 26) return "Creating Objects...";
    if (step <= 31) return "Creating Brakka...";
    if (step <= 35) return "Setting Camera...";
    if (step == 36) return "Creating Snow...";
    if (step <= 46) return "Setting Up Collisions...";
    if (step <= 48) return "Initializing Sound and Music...";
    if (step <= 50) return "Finalizing...";
    return "Starting...";
}

void RegisterLevelContactWatches() {
    Scene* scene = GameScene;
    LevelWorld* world = CurrentWorld;
    Entity* heroBody = HeroBody();
    if (!scene || !world || !heroBody) return;
    scene->Color = 0xFFFF0000;
    for (int i = 0; i < kMaxCreatureGroups; ++i) {
        if (CreatureGroup* group = world->creatureGroups[i]) {
            for (WorldObject* creature : group->objects) {
                if (!creature || !creature->body) continue;
                scene->WatchContact(heroBody, creature->body, static_cast<int>(group->kind));
                if (group->kind == CreatureKind::Hero) continue;
                for (Projectile& rocket : RocketPool) {
                    if (rocket.entity) scene->WatchContact(rocket.entity, creature->body, kContactRocket);
                }
            }
        }
        if (i >= kMaxObjectGroups) continue;
        if (ObjectGroup* group = world->objectGroups[i]) {
            for (WorldObject* object : group->objects) {
                if (!object || !object->mesh) continue;
                if (object->kind == ObjectKind::Banana) {
                    scene->WatchContact(heroBody, object->mesh, kContactBanana);
                } else if (object->kind == ObjectKind::Goal) {
                    scene->WatchContact(heroBody, object->mesh, kContactExit);
                } else if (object->kind == ObjectKind::Car) {
                    scene->WatchContact(heroBody, object->mesh, kContactCar);
                }
            }
        }
    }
}
