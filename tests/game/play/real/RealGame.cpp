#include "RealGame.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelLoading.h"
#include "game/level/LevelWorld.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayCalls.h"
#include "game/play/PlayFrame.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/WindowProc.h"

std::string RealGame::folder_;
RecordingFonts* RealGame::fonts_ = nullptr;
FontSet* RealGame::realFonts_ = nullptr;
InputDevice* RealGame::realInput_ = nullptr;

namespace {

std::string RunDir() {
    const char* run = std::getenv("BRAKKA_RUN_DIR");
    return run ? run : "";
}

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Walks a level file to its creature groups and gives each group whose kind
// has no behaviour in this build kind 7 (creatures without behaviour).
bool MakeKindsBehaviourLess(std::vector<char>& file) {
    size_t at = 0;
    auto u32 = [&](uint32_t& v) {
        if (at + 4 > file.size()) return false;
        std::memcpy(&v, &file[at], 4);
        at += 4;
        return true;
    };
    auto skip = [&](size_t n) {
        if (at + n > file.size()) return false;
        at += n;
        return true;
    };
    auto str = [&]() {
        uint32_t n;
        return u32(n) && skip(n);
    };
    uint32_t count, inner;
    if (!str() || !str() || !u32(count)) return false;
    for (uint32_t g = 0; g < count; ++g) {
        if (!str() || !u32(inner)) return false;
        for (uint32_t o = 0; o < inner; ++o)
            if (!str() || !skip(40)) return false;
    }
    for (int list = 0; list < 2; ++list)
        if (!u32(inner) || !skip(12u * inner)) return false;
    if (!skip(16) || !u32(count)) return false;
    for (uint32_t g = 0; g < count; ++g) {
        if (!str() || !skip(16)) return false;
        const size_t kindAt = at;
        uint32_t kind;
        if (!u32(kind) || !u32(inner)) return false;
        const uint32_t none = 7;
        std::memcpy(&file[kindAt], &none, 4);
        for (uint32_t c = 0; c < inner; ++c)
            if (!str() || !skip(36)) return false;
    }
    return true;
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
    GameHooks.DeleteScreensForShutDown = [] {};
}

struct RealGameEnvironment : ::testing::Environment {
    void SetUp() override { RealGame::StartUp(); }
    void TearDown() override { RealGame::CloseDown(); }
};
::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RealGameEnvironment);

}  // namespace

void RealGame::StartUp() {
    const std::string run = RunDir();
    ASSERT_FALSE(run.empty()) << "BRAKKA_RUN_DIR is not set";
    char pattern[] = "/tmp/brakka-play-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    for (const char* sub : {"Textures", "Creatures", "Objects", "Sounds", "Music", "Particles", "Menu"}) {
        ASSERT_EQ(symlink((run + "/" + sub).c_str(), (folder_ + "/" + sub).c_str()), 0) << sub;
    }
    for (const char* lib : {"QuorvelD3Dsw.so", "QuorvelD3Dhw.so"}) {
        ASSERT_EQ(symlink((run + "/" + lib).c_str(), (folder_ + "/" + lib).c_str()), 0) << lib;
    }
    ASSERT_EQ(system(("mkdir -p '" + folder_ + "/Levels'").c_str()), 0);
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "Levels/Level" + std::to_string(n);
        for (const char* ext : {".ini", ".3ds"}) {
            ASSERT_EQ(symlink((run + "/" + name + ext).c_str(), (folder_ + "/" + name + ext).c_str()), 0);
        }
        std::vector<char> level = ReadAll(run + "/" + name + ".bkl");
        ASSERT_FALSE(level.empty()) << name;
        ASSERT_TRUE(MakeKindsBehaviourLess(level)) << name;
        std::ofstream out(folder_ + "/" + name + ".bkl", std::ios::binary);
        out.write(level.data(), static_cast<std::streamsize>(level.size()));
    }
    ASSERT_EQ(chdir(folder_.c_str()), 0);

    InstallLevelObjectsHook();
    UserSettings = UserSettingsRecord{};
    ASSERT_NE(RegisterGameWindowClass(GameWindowClass(nullptr)), 0);
    ASSERT_NE(CreateGameWindow(nullptr, UserSettings.Width, UserSettings.Height), nullptr);
    ASSERT_TRUE(RendererLoader::CreateHolder(&GameHolder));
    ASSERT_TRUE(StartGraphics(UserSettings.Width, UserSettings.Height, true));
    GameSoundSystem = SoundSystem::Instance();
    if (GameSoundSystem) GameSoundSystem->Init(false);
    FillSoundNames();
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
    if (!folder_.empty()) {
        if (chdir("/") != 0) std::perror("chdir");
        if (system(("rm -rf '" + folder_ + "'").c_str()) != 0) std::perror("rm");
    }
}

void RealGame::SetUp() {
    ASSERT_NE(GameRenderer, nullptr);
    GameFontSet = fonts_;
    GameInput = &input;
    fonts_->texts.clear();
    AppState = StateLevelSelect;
}

void RealGame::TearDown() {
    GameFontSet = realFonts_;
    GameInput = realInput_;
}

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
    while (AppState == StateLoading && passes < 200) {
        GameRenderer->Clear(true, true, true, 0);
        if (loop.LoadingBlock() != FrameLoop::Pass::Continue) return -1;
        GameRenderer->Present();
        ++passes;
    }
    needBananas = 99999.0f;
    return passes;
}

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

Entity* RealGame::HeroBody() { return CurrentHero && CurrentHero->object ? CurrentHero->object->body : nullptr; }

Vec3 RealGame::HeroAt() { return HeroBody()->Position; }

void RealGame::PutHero(Vec3 p) {
    Entity* body = HeroBody();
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
