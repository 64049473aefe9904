// The 51 loading steps of a level.
#include "game/level/LevelLoading.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroControl.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/shell/ShellState.h"
#include "platform/crt/crt_heap.h"

namespace {

// Steps count from 0, so the table holds kLastStep + 1 = 51 rows.
constexpr int kLastStep = 50;
// Half a turn, added to the start heading for the hero but not for the camera.
constexpr float kPi = 3.1415927f;
// The light index shared by steps 16 to 21; all of them must name the same light.
constexpr int kLevelLight = 6;

// The contact ids the play rules ask for.
constexpr int kContactRocket = 777;
// Creature contacts use the group's kind as their id, so the ids here must stay clear of the kind
// numbers.
constexpr int kContactExit = 956;
constexpr int kContactCar = 966;
constexpr int kContactBanana = 983;
// Steps 39 to 46 reset one id each, in this order.
constexpr int kResetOrder[8] = {2, 3, 1, 4, kContactBanana, kContactRocket, kContactExit, kContactCar};

// A level that cannot be played: its cause on standard error, the game's
// message, then the process ends with a failure status.
[[noreturn]] void FailLevelLoad(const char* levelFile, const char* why) {
    // A null or empty reason becomes "unknown error", and a null file name becomes "(none)", so
    // neither null reaches the format string.
    std::fprintf(stderr, "Brakka: cannot load level \"%s\": %s\n", levelFile ? levelFile : "(none)",
                 why && *why ? why : "unknown error");
    // Flushed first because the message box holds the process until the player closes it.
    std::fflush(stderr);
    MessageBoxA(GameWindow, "Error in Loading Level", "Error", MB_OK);
    std::exit(EXIT_FAILURE);
}

// Puts the hero on the start place, facing the start heading + pi.
void PlaceHeroAtStart(bool stop) {
    // Does the work of steps 28 to 30 again in one call, from the process-wide hero and world. It
    // does nothing if the hero, its object or the world is missing.
    HeroController* hero = CurrentHero;
    if (!hero || !hero->object || !CurrentWorld) return;
    WorldObject* object = hero->object;
    Entity* body = object->body;
    const Vec3 start = CurrentWorld->startPosition;
    object->ResetTransform();
    // The body is taken back to its origin so that the Translate below brings it to the start
    // place itself, not to an offset from where it stood.
    if (body) body->ResetTransform();
    object->SetPosition(start.x, start.y, start.z);
    if (body) body->Translate(start.x, start.y, start.z);
    // With a start heading of 0 the hero gets 3.1415927, while TurnCameraToStart gives the camera
    // yaw 0.
    hero->heading = CurrentWorld->startHeading + kPi;
    object->SetRotation(0.0f, hero->heading, 0.0f);
    if (stop && body) body->SetVelocity(0.0f, 0.0f, 0.0f);
}

// Null when the hero, its object or its body is missing, so callers need one test only.
Entity* HeroBody() {
    HeroController* hero = CurrentHero;
    return (hero && hero->object) ? hero->object->body : nullptr;
}

// What a step works on: the chosen level's two files and the process-wide
// scene, camera and hero as they stand when the step begins.
struct StepContext {
    const char* levelFile;
    const char* musicFile;
    // Scene, camera and hero are copies of the process-wide pointers. Step 25 makes a new camera
    // and step 27 the hero, and those steps still hold the old values; the next step gets a fresh
    // context with the new ones.
    Scene* scene;
    ChaseCamera* camera;
    HeroController* hero;
};

void ReleaseSoundPlayers(const StepContext&) {
    MusicPlayer.Release();
    EffectsPlayer.Release();
}

void StartSoundSystem(const StepContext&) {
    GameSoundSystem = SoundSystem::Instance();
    // A missing sound system does not stop the load.
    if (GameSoundSystem) GameSoundSystem->Init(false);
}

void DestroyOldEntities(const StepContext& c) {
    // A ride still under way ends before any entity of the old level goes:
    // its ride body is destroyed while its table index is still its own.
    EndCarRide();
    if (c.scene) {
        for (Projectile& rocket : RocketPool) {
            if (rocket.entity) c.scene->DestroyEntity(rocket.entity);
            // Cleared so the pool keeps no pointer to a destroyed entity; a null entity is also
            // what makes contact registration pass over a rocket.
            rocket.entity = nullptr;
        }
        for (Projectile& ball : SnowballPool) {
            if (ball.entity) c.scene->DestroyEntity(ball.entity);
            ball.entity = nullptr;
        }
        c.scene->DestroyEntity(BlobShadow);
    }
    BlobShadow = nullptr;
}

void ResetSceneWorld(const StepContext& c) {
    // Runs between the removal of the old rockets, snowballs and shadow and the making of the new
    // shadow. Placed after step 4, it would reset a world that already holds the new shadow.
    if (c.scene) c.scene->ResetWorld();
}

void CreateShadow(const StepContext& c) {
    if (!c.scene) return;
    // The colour is a setting of the scene, not an argument of the call below, so it has to be set
    // first.
    c.scene->Color = 0xFF141414;
    // With 0.05 in y against 1.0 in x and 0.5 in z, the shape is a thin, flat disc.
    BlobShadow = c.scene->CreateEllipsoid(1.0f, 0.05f, 0.5f);
    if (BlobShadow) {
        BlobShadow->SetGroupDiffuse("default", 0.01f, 0.01f, 0.01f);
        BlobShadow->SetGroupAmbient("default", 0.01f, 0.01f, 0.01f);
        BlobShadow->SetPhysicsMode(PhysicsGhost);
        BlobShadow->SetMass(0.0f, 1.0f, 1.0f, 1.0f);
        BlobShadow->ResetTransform();
        // Waits below the origin, at height -10, until it is given a place.
        BlobShadow->Translate(0.0f, -10.0f, 0.0f);
    }
}

// The old level's watches go here and in the next step, well before step 38 registers those of the
// new hero and creatures.
void ClearLevelWatches(const StepContext& c) {
    if (c.scene) c.scene->ClearLevelContactWatches();
}

void ClearWatches(const StepContext& c) {
    if (c.scene) c.scene->ClearContactWatches();
}

void ClearMotionAndPlayTime(const StepContext&) {
    // Every on-foot value starts afresh, the ground height and the
    // on-ground flag too: a new level never starts on the old one's ground.
    ResetHeroMotion();
    PlayTime = 0.0f;
}

void Unpause(const StepContext&) {
    Paused = false;
}

void LeaveFirstPersonView(const StepContext&) {
    FirstPersonView = false;
}

void EndGrimVorlakChase(const StepContext&) {
    GrimVorlakChasing = false;
}

void ClearEndTimer(const StepContext&) {
    EndTimer = 0.0f;
}

// A table row holds a plain function pointer with no room for an argument, so the kind is a
// template parameter and each counter gets a function of its own.
template <int Kind>
void ClearKillCount(const StepContext&) {
    KillCounts[Kind] = 0;
}

// Steps 16 to 21 form one sequence: the old light is deleted before one is made at the same index,
// which is then aimed and coloured before it is enabled.
void DeleteLevelLight(const StepContext& c) {
    if (c.scene) c.scene->DeleteLight(kLevelLight);
}

void CreateLevelLight(const StepContext& c) {
    if (c.scene) c.scene->CreateLight(LightDirectional, kLevelLight);
}

void AimLevelLightDown(const StepContext& c) {
    if (c.scene) c.scene->SetLightDirection(0.0f, -1.0f, 0.0f, kLevelLight);
}

void SetLevelLightDiffuse(const StepContext& c) {
    if (c.scene) c.scene->SetLightDiffuse(0.3f, 0.3f, 0.3f, kLevelLight);
}

void SetLevelLightAmbient(const StepContext& c) {
    if (c.scene) {
        // The ambient colour comes from the level parameters, unlike the fixed diffuse one, so
        // LevelParams must hold this level's values before the step runs. The creature health set
        // in step 25 needs the same.
        c.scene->SetLightAmbient(LevelParams.World.AmbientR, LevelParams.World.AmbientG, LevelParams.World.AmbientB,
                                 kLevelLight);
    }
}

void EnableLevelLight(const StepContext& c) {
    if (c.scene) c.scene->EnableLight(kLevelLight);
}

void EnableLighting(const StepContext&) {
    if (GameRenderer) GameRenderer->SetLighting(true);
}

void ResetSoundListener(const StepContext&) {
    ResetListener();
}

void FreeOldObjects(const StepContext&) {
    // Step 25 calls FreeLevelObjects again through LoadLevelFileWith, so that function has to
    // accept a second call in a row.
    FreeLevelObjects();
}

void ReadLevelFile(const StepContext& c) {
    // FailLevelLoad does not return, so later steps can count on a world that was read completely.
    if (!LoadLevelFile(c.levelFile, c.scene)) FailLevelLoad(c.levelFile, LevelFileError());
}

// The rockets must exist before step 38, which pairs each rocket entity with the creature bodies.
void CreatePools(const StepContext&) {
    CreateRocketPool();
    CreateSnowballPool();
}

void MakeHero(const StepContext& c) {
    // Comes after the level file because the hero's group takes a slot in the world that file
    // created.
    if (!CreateHero()) FailLevelLoad(c.levelFile, "no room or no model for the hero");
}

// Steps 28 to 30 reset, turn and move the hero in that order; a reset after the other two would
// undo them.
void ResetHeroTransform(const StepContext& c) {
    if (c.hero && c.hero->object) {
        c.hero->object->ResetTransform();
        if (Entity* body = c.hero->object->body) body->ResetTransform();
    }
}

void TurnHeroToStart(const StepContext& c) {
    if (c.hero && c.hero->object && CurrentWorld) {
        c.hero->heading = CurrentWorld->startHeading + kPi;
        c.hero->object->SetRotation(0.0f, c.hero->heading, 0.0f);
    }
}

void MoveHeroToStart(const StepContext& c) {
    if (c.hero && c.hero->object && CurrentWorld) {
        const Vec3 s = CurrentWorld->startPosition;
        c.hero->object->SetPosition(s.x, s.y, s.z);
        if (Entity* body = c.hero->object->body) body->Translate(s.x, s.y, s.z);
    }
}

void MakeHeroFrictionless(const StepContext&) {
    if (Entity* body = HeroBody()) body->MakeFrictionless();
}

void PlaceHeroBody(const StepContext& c) {
    // Has to follow the turn and the move, so that the body is placed from the finished transform.
    if (c.hero && c.hero->object) c.hero->object->PlaceBody();
}

void TurnCameraToStart(const StepContext& c) {
    if (c.camera && CurrentWorld) {
        c.camera->yaw = CurrentWorld->startHeading;
        // The axes are recomputed after each change of yaw or pitch, because PlaceCameraBehindHero
        // reads camera->forward and would otherwise use the old direction.
        c.camera->UpdateAxes();
    }
}

void TiltCameraDown(const StepContext& c) {
    if (c.camera) {
        // Minus pi / 6 in radians, which is 30 degrees down.
        c.camera->pitch = -0.5235988f;
        c.camera->UpdateAxes();
    }
}

void SetCameraDistance(const StepContext& c) {
    if (c.camera) c.camera->distance = 10.0f;
}

void PlaceCameraBehindHero(const StepContext& c) {
    ChaseCamera* camera = c.camera;
    if (!camera) return;
    // Needs yaw, pitch and distance from steps 33 to 35. The camera goes back from the body along
    // its view direction and 3 units up. For a body at the origin, forward (0, -0.5, 0.866) and
    // distance 10, it stands at (0, 3 + 5, -8.66). Without a hero body the camera stays where it
    // is.
    if (Entity* body = HeroBody()) {
        const Vec3 b = body->Position;
        camera->position =
            Vec3{b.x - camera->forward.x * camera->distance, b.y + 3.0f - camera->forward.y * camera->distance,
                 b.z - camera->forward.z * camera->distance};
    }
}

void MakeSnow(const StepContext&) {
    CreateSnow();
}

void WatchLevelContacts(const StepContext&) {
    RegisterLevelContactWatches();
}

// Index is a place in kResetOrder, not a contact id: index 0 resets contact 2, index 4 resets
// kContactBanana. The steps run after the watches are registered, so play begins with these
// contacts reset.
template <int Index>
void ResetWatchedContact(const StepContext& c) {
    if (c.scene) c.scene->ResetContact(kResetOrder[Index]);
}

void NameSounds(const StepContext&) {
    FillSoundNames();
}

void StartLevelMusic(const StepContext& c) {
    // A music file that cannot be played leaves the level without music.
    PlayLevelMusic(c.musicFile);
}

void SettlePhysics(const StepContext& c) {
    // One physics step of 0.1 with everything in place. It can move the hero's body, which is why
    // step 50 follows.
    if (c.scene) c.scene->Step(0.1f);
}

void PutHeroOnStart(const StepContext&) {
    // Puts the hero back after the physics step and clears the speed it may have gained there.
    PlaceHeroAtStart(true);
}

// The loading screen's texts; a text names the step about to run.
constexpr const char kTextSound[] = "Setting Up Sound...";
constexpr const char kTextObjects[] = "Resetting Objects...";
constexpr const char kTextWorld[] = "Resetting World...";
constexpr const char kTextShadow[] = "Creating Shadow...";
constexpr const char kTextEvents[] = "Clearing Events...";
constexpr const char kTextGlobals[] = "Clearing Global Variables...";
constexpr const char kTextLights[] = "Setting Lights...";
constexpr const char kTextLevelValues[] = "Resetting Level Variables...";
constexpr const char kTextLevel[] = "Loading Level...";
constexpr const char kTextCreating[] = "Creating Objects...";
constexpr const char kTextHero[] = "Creating Brakka...";
constexpr const char kTextCamera[] = "Setting Camera...";
constexpr const char kTextSnow[] = "Creating Snow...";
constexpr const char kTextCollisions[] = "Setting Up Collisions...";
constexpr const char kTextMusic[] = "Initializing Sound and Music...";
constexpr const char kTextFinal[] = "Finalizing...";
constexpr const char kTextStarting[] = "Starting...";  // after the last step

// One row of the loading table; run gets its whole input from the context and the process-wide
// state, and reports nothing back.
struct LoadingStep {
    int number;        // the step's number, its place in the table
    const char* text;  // the loading screen's text while this step is the next
    void (*run)(const StepContext&);
};

// The order carries dependencies: the old level is freed before the new one is read (24, 25),
// pools and hero exist before contacts are watched (26, 27, 38), the camera is turned before it is
// placed (33 to 36), and the physics step precedes the final placing (49, 50).
constexpr LoadingStep kSteps[kLastStep + 1] = {
    {0, kTextSound, ReleaseSoundPlayers},
    {1, kTextSound, StartSoundSystem},
    {2, kTextObjects, DestroyOldEntities},
    {3, kTextWorld, ResetSceneWorld},
    {4, kTextShadow, CreateShadow},
    {5, kTextEvents, ClearLevelWatches},
    {6, kTextEvents, ClearWatches},
    {7, kTextGlobals, ClearMotionAndPlayTime},
    {8, kTextGlobals, Unpause},
    {9, kTextGlobals, LeaveFirstPersonView},
    {10, kTextGlobals, EndGrimVorlakChase},
    {11, kTextGlobals, ClearEndTimer},
    {12, kTextGlobals, ClearKillCount<0>},
    {13, kTextGlobals, ClearKillCount<1>},
    {14, kTextGlobals, ClearKillCount<2>},
    {15, kTextGlobals, ClearKillCount<3>},
    {16, kTextLights, DeleteLevelLight},
    {17, kTextLights, CreateLevelLight},
    {18, kTextLights, AimLevelLightDown},
    {19, kTextLights, SetLevelLightDiffuse},
    {20, kTextLights, SetLevelLightAmbient},
    {21, kTextLights, EnableLevelLight},
    {22, kTextLights, EnableLighting},
    {23, kTextLevelValues, ResetSoundListener},
    {24, kTextLevelValues, FreeOldObjects},
    {25, kTextLevel, ReadLevelFile},
    {26, kTextCreating, CreatePools},
    {27, kTextHero, MakeHero},
    {28, kTextHero, ResetHeroTransform},
    {29, kTextHero, TurnHeroToStart},
    {30, kTextHero, MoveHeroToStart},
    {31, kTextHero, MakeHeroFrictionless},
    {32, kTextCamera, PlaceHeroBody},
    {33, kTextCamera, TurnCameraToStart},
    {34, kTextCamera, TiltCameraDown},
    {35, kTextCamera, SetCameraDistance},
    {36, kTextSnow, PlaceCameraBehindHero},
    {37, kTextCollisions, MakeSnow},
    {38, kTextCollisions, WatchLevelContacts},
    {39, kTextCollisions, ResetWatchedContact<0>},
    {40, kTextCollisions, ResetWatchedContact<1>},
    {41, kTextCollisions, ResetWatchedContact<2>},
    {42, kTextCollisions, ResetWatchedContact<3>},
    {43, kTextCollisions, ResetWatchedContact<4>},
    {44, kTextCollisions, ResetWatchedContact<5>},
    {45, kTextCollisions, ResetWatchedContact<6>},
    {46, kTextCollisions, ResetWatchedContact<7>},
    {47, kTextMusic, NameSounds},
    {48, kTextMusic, StartLevelMusic},
    {49, kTextFinal, SettlePhysics},
    {50, kTextFinal, PutHeroOnStart},
};

// Evaluated while compiling. If the row for step 20 were dropped, the row numbered 21 would stand
// at index 20 and the build would stop.
constexpr bool StepsInOrder() {
    for (int i = 0; i <= kLastStep; ++i) {
        if (kSteps[i].number != i) return false;
    }
    return true;
}
// A row missing or out of place shows as a number that is not its index.
static_assert(StepsInOrder(), "every step stands at its own number");

}  // namespace

// Runs one step per call, which lets the caller show the loading screen in between. From LoadStep
// 0 it takes 51 calls; the last one returns true, and further calls return true without doing
// anything. Another level needs LoadStep set back to 0 first.
bool LoadLevelStep(const char* levelFile, const char* musicFile) {
    if (LoadStep > kLastStep) return true;
    // A negative LoadStep counts as 0, so the load starts at the first step and continues with 1.
    const int step = LoadStep < 0 ? 0 : LoadStep;
    // The context is built anew for each call so that it picks up what the step before replaced.
    kSteps[step].run(StepContext{levelFile, musicFile, GameScene, CurrentCamera, CurrentHero});
    LoadStep = step + 1;
    // The load's freed temporaries go back to the system rather than stay
    // resident through play.
    if (step == kLastStep) ReturnFreedHeapPages();
    return step == kLastStep;
}

// Takes the number of the step about to run and accepts any value: a negative one gives the first
// text, and 51, where LoadStep stands after the last step, gives the closing text.
const char* LoadStepText(int32_t step) {
    if (step < 0) step = 0;
    if (step > kLastStep) return kTextStarting;
    return kSteps[step].text;
}

// Pairs the hero with creatures, bananas, goals and cars, and each rocket with the creatures. It
// needs the level, the hero and the rocket pool to be there already; without a scene, world or
// hero body it registers nothing.
void RegisterLevelContactWatches() {
    Scene* scene = GameScene;
    LevelWorld* world = CurrentWorld;
    Entity* heroBody = HeroBody();
    if (!scene || !world || !heroBody) return;
    scene->Color = 0xFFFF0000;
    // One loop walks the creature slots and the object slots by the same index, so object slots at
    // or above kMaxCreatureGroups would not be visited.
    for (int i = 0; i < kMaxCreatureGroups; ++i) {
        if (CreatureGroup* group = world->creatureGroups[i]) {
            for (WorldObject* creature : group->objects) {
                if (!creature || !creature->body) continue;
                // The group's kind is the contact id, so touching a RedBot is reported under id 3.
                scene->WatchContact(heroBody, creature->body, static_cast<int>(group->kind));
                // The hero's own group gets no rocket watches.
                if (group->kind == CreatureKind::Hero) continue;
                for (Projectile& rocket : RocketPool) {
                    // One watch for each pair: 5 rockets and 20 creatures would make 100.
                    if (rocket.entity) scene->WatchContact(rocket.entity, creature->body, kContactRocket);
                }
            }
        }
        // Keeps the index inside objectGroups when there are more creature slots than object
        // slots.
        if (i >= kMaxObjectGroups) continue;
        if (ObjectGroup* group = world->objectGroups[i]) {
            for (WorldObject* object : group->objects) {
                // Objects are watched through their mesh, whereas creatures are watched through
                // their body. Static, movable and wall objects get no watch.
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
