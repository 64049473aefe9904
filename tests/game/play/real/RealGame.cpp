/*
 * Brings up the game's window, graphics and sound once per test program and gives each test play
 * on it with recorded text, scripted input and a clock that moves only when a pass runs. A global
 * environment calls StartUp before the first test and CloseDown after the last, while SetUp and
 * TearDown swap the doubles into and out of the game's globals around each test. A test loads a
 * level before it runs play passes or moves the hero, since those steps work on the world, hero
 * and camera that loading leaves in globals.
 */
#include "RealGame.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelLoading.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

RecordingFonts* RealGame::fonts_ = nullptr;
FontSet* RealGame::realFonts_ = nullptr;
InputDevice* RealGame::realInput_ = nullptr;

namespace {

std::string RunDir() {
    const char* run = std::getenv("BRAKKA_RUN_DIR");
    return run ? run : "";
}

void InstallLevelObjectsHook() {
    GameHooks.MakeLevelObjects = [](Renderer* r) {
        CurrentWorld = new LevelWorld(r);
        CurrentCamera = new ChaseCamera(r);
    };
    GameHooks.LoadLevelStep = LoadLevelStep;
    GameHooks.LoadStepText = LoadStepText;
    GameHooks.PlayPass = RunPlayPass;
    GameHooks.ReleaseSounds = [] {
        MusicPlayer.Release();
        EffectsPlayer.Release();
    };
    // An empty callable, so calling this hook does nothing.
    GameHooks.DeleteScreensForShutDown = [] {};
}

// GoogleTest owns the registered environment. If an ASSERT in StartUp fails it skips the tests but
// still runs TearDown, so CloseDown can meet a start-up that got only part of the way.
struct RealGameEnvironment : ::testing::Environment {
    void SetUp() override { RealGame::StartUp(); }
    void TearDown() override { RealGame::CloseDown(); }
};
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RealGameEnvironment);

}  // namespace

void RealGame::StartUp() {
    const std::string run = RunDir();
    ASSERT_FALSE(run.empty()) << "BRAKKA_RUN_DIR is not set";
    // The game reads its content by paths relative to the working folder;
    // it writes nothing there during play.
    ASSERT_EQ(chdir(run.c_str()), 0);

    InstallLevelObjectsHook();
    // Default settings keep the window size and mouse sensitivity the same on any machine.
    UserSettings = UserSettingsRecord{};
    ASSERT_NE(RegisterGameWindowClass(GameWindowClass(nullptr)), 0);
    ASSERT_NE(CreateGameWindow(nullptr, UserSettings.Width, UserSettings.Height), nullptr);
    ASSERT_TRUE(RendererLoader::CreateHolder(&GameHolder));
    ASSERT_TRUE(StartGraphics(UserSettings.Width, UserSettings.Height, true));
    GameSoundSystem = SoundSystem::Instance();
    if (GameSoundSystem) GameSoundSystem->Init(false);
    FillSoundNames();
    // Kept so that the game's own objects can be put back after a test and before ShutDown.
    realFonts_ = GameFontSet;
    realInput_ = GameInput;
    fonts_ = new RecordingFonts(realFonts_);
}

void RealGame::CloseDown() {
    // The level's objects go before the scene that made them.
    EndCarRide();
    if (GameScene) {
        for (Projectile& p : RocketPool) {
            GameScene->DestroyEntity(p.entity);
            p.entity = nullptr;
        }
        for (Projectile& p : SnowballPool) {
            GameScene->DestroyEntity(p.entity);
            p.entity = nullptr;
        }
        GameScene->DestroyEntity(BlobShadow);
        BlobShadow = nullptr;
        GameScene->ClearContactWatches();
        GameScene->ClearLevelContactWatches();
    }
    FreeLevelObjects();
    // The global must stop pointing at the recorder before the recorder is deleted, or ShutDown
    // would run with a dangling font set.
    GameFontSet = realFonts_;
    GameInput = realInput_;
    delete fonts_;
    fonts_ = nullptr;
    MusicPlayer.Release();
    EffectsPlayer.Release();
    ShutDown();
    if (GameWindow) DestroyWindow(GameWindow);
    GameWindow = nullptr;
    UnregisterClassA(kWindowClassName, nullptr);
}

void RealGame::SetUp() {
    ASSERT_NE(GameRenderer, nullptr);
    GameFontSet = fonts_;
    GameInput = &input;
    // The recorder is shared by all tests, so text left from an earlier one would satisfy Drew in
    // this one.
    fonts_->texts.clear();
    AppState = StateLevelSelect;
}

void RealGame::TearDown() {
    GameFontSet = realFonts_;
    GameInput = realInput_;
}

// Returns the number of loading passes, or -1 if the level has no files or the loading block asks
// for anything but Continue. Level 1 maps to StateFirstLevelCode itself, level 4 to that code plus
// 3.
int RealGame::LoadLevel(int n) {
    // The level-select glue (choosing a level).
    const int32_t code = StateFirstLevelCode + n - 1;
    const LevelFileNames* files = LevelFilesOf(code);
    if (!files) return -1;
    CurrentLevel = n;
    ReadLevelParams(files->params);
    LevelCode = code;
    const CameraParams& cam = LevelParams.Camera;
    GameRenderer->SetFog(cam.Fog != 0, 1, cam.FogNear, cam.FogFar, cam.FogDensity, cam.FogColor);
    GameScene->SetGravity(0.0f, LevelParams.World.Gravity, 0.0f);
    AppState = StateLoading;
    LoadStep = 0;

    // The loading state: one step per drawn frame.
    FrameLoop loop;
    loop.drawFrame = true;
    loop.tick = true;
    int passes = 0;
    // The cap ends a load that never leaves StateLoading; it then returns 200 with the state
    // unchanged.
    while (AppState == StateLoading && passes < 200) {
        GameRenderer->Clear(true, true, true, 0);
        if (loop.LoadingBlock() != FrameLoop::Pass::Continue) return -1;
        GameRenderer->Present();
        ++passes;
    }
    needBananas = 99999.0f;
    return passes;
}

// The clock and dt advance by 0.05 even when tick is false. The first pass of a test runs from
// 100.0 to 100.05, and 20 passes make one second of play.
bool RealGame::Pass(bool draw, bool tick) {
    PlayPassTiming t;
    t.previousPass = clock;
    clock += 0.05f;
    t.now = clock;
    t.dt = 0.05f;
    t.tick = tick;
    t.drawFrame = draw;
    if (draw) GameRenderer->Clear(true, true, true, 0);
    const bool ok = RunPlayPass(t, needBananas);
    if (draw) GameRenderer->Present();
    return ok;
}

// Null until a hero with a body exists; HeroAt and PutHero need it to be non-null.
Entity* RealGame::HeroBody() {
    return CurrentHero && CurrentHero->object ? CurrentHero->object->body : nullptr;
}

Vec3 RealGame::HeroAt() {
    return HeroBody()->Position;
}

void RealGame::PutHero(Vec3 p) {
    Entity* body = HeroBody();
    // The reset makes the translation count from the origin, so the body lands on p itself and not
    // p away from its old place. The zero velocity drops any fall speed it had.
    body->ResetTransform();
    body->Translate(p.x, p.y, p.z);
    body->SetVelocity(0.0f, 0.0f, 0.0f);
}

WorldObject* RealGame::FindObject(int32_t kind) {
    if (!CurrentWorld) return nullptr;
    for (ObjectGroup* g : CurrentWorld->objectGroups) {
        if (!g) continue;
        for (WorldObject* o : g->objects)
            if (o && o->kind == kind) return o;
    }
    return nullptr;
}
