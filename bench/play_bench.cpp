// Play on the largest demo level (level 4) through the real back end: the CPU
// time of one logic tick beside the physics step alone, one drawn frame beside
// the same frame with the banana group drawn whole (no distance or sight
// culling), and the longest of the 51 loading steps beside the level file
// read on its own. Run from the build folder: it starts the game in
// BRAKKA_RUN_DIR (or ./run) with SDL's offscreen driver unless told otherwise.
//
// Budget: a tick plus a drawn frame under 10% of the 0.05 s tick (5 ms); no
// loading step longer than the 0.06 s between drawn frames.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <benchmark/benchmark.h>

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
#include "game/play/PlayDraw.h"
#include "game/play/PlayFrame.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/WindowProc.h"
#include "platform/dinput8/dinput.h"
#include "tests/support/BackEndFakes.h"

namespace {

constexpr int kLevel = 4;

// Scripted input: W held, with a slow turn to the right.
struct ScriptedInput : FakeInput {
    ScriptedInput() {
        keys = {DIK_W};
        nextDeltaX = 2;
    }
};

ScriptedInput g_input;
InputDevice* g_realInput = nullptr;
float g_clock = 1000.0f;
float g_needBananas = 99999.0f;

bool StartGame() {
    const char* run = std::getenv("BRAKKA_RUN_DIR");
    if (chdir(run && *run ? run : "run") != 0) {
        std::fprintf(stderr, "play_bench: no run folder (set BRAKKA_RUN_DIR)\n");
        return false;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    GameHooks.MakeLevelObjects = [](Renderer* r) {
        CurrentWorld = new LevelWorld(r);
        CurrentCamera = new ChaseCamera(r);
    };
    GameHooks.ReleaseSounds = [] {
        MusicPlayer.Release();
        EffectsPlayer.Release();
    };
    GameHooks.DeleteScreensForShutDown = [] {};
    if (!RegisterGameWindowClass(GameWindowClass(nullptr))) return false;
    if (!CreateGameWindow(nullptr, UserSettings.Width, UserSettings.Height)) return false;
    if (!RendererLoader::CreateHolder(&GameHolder)) return false;
    if (!StartGraphics(UserSettings.Width, UserSettings.Height, true)) return false;
    GameSoundSystem = SoundSystem::Instance();
    if (GameSoundSystem) GameSoundSystem->Init(false);
    FillSoundNames();
    g_realInput = GameInput;
    GameInput = &g_input;
    return true;
}

// Chooses the level as the level-select glue does and runs its 51 steps;
// each step's time into stepSeconds when given.
bool LoadLevel(int n, double* stepSeconds = nullptr) {
    const LevelFileNames* files = LevelFilesOf(StateFirstLevelCode + n - 1);
    ReadLevelParams(files->params);
    const CameraParams& cam = LevelParams.Camera;
    GameRenderer->SetFog(cam.Fog != 0, 1, cam.FogNear, cam.FogFar, cam.FogDensity, cam.FogColor);
    GameScene->SetGravity(0.0f, LevelParams.World.Gravity, 0.0f);
    LevelCode = StateFirstLevelCode + n - 1;
    LoadStep = 0;
    for (int step = 0; step <= 50; ++step) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool last = LoadLevelStep(files->level, files->music);
        const auto t1 = std::chrono::steady_clock::now();
        if (stepSeconds) stepSeconds[step] = std::chrono::duration<double>(t1 - t0).count();
        if (last != (step == 50)) return false;
    }
    GameRenderer->SetProjection(cam.FOV, cam.Near, cam.Far);
    AppState = StatePlaying;
    g_needBananas = 99999.0f;
    // The creatures and the hero settle; the time limit is far away.
    LevelParams.World.TimeLimit = 1.0e6f;
    return true;
}

bool Pass(bool tick, bool draw) {
    PlayPassTiming t;
    t.previousPass = g_clock;
    g_clock += 0.05f;
    t.now = g_clock;
    t.dt = 0.05f;
    t.tick = tick;
    t.drawFrame = draw;
    if (draw) GameRenderer->Clear(true, true, true, 0);
    const bool ok = RunPlayPass(t, g_needBananas);
    if (draw) GameRenderer->Present();
    return ok;
}

bool EnsureLevel() {
    static bool loaded = false;
    if (loaded) return true;
    if (!LoadLevel(kLevel)) return false;
    for (int i = 0; i < 40; ++i) Pass(true, false);
    loaded = true;
    return true;
}

// One logic tick of play on level 4: input, the hero's control, the physics
// step, the creatures, projectiles, snow and contacts.
void BM_LogicTick(benchmark::State& state) {
    if (!EnsureLevel()) return state.SkipWithError("level 4 did not load");
    for (auto _ : state) {
        if (CurrentHero && CurrentHero->health < 50.0f) CurrentHero->health = 100.0f;  // keep playing
        Pass(true, false);
        AppState = StatePlaying;
    }
}
BENCHMARK(BM_LogicTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reference: the tick's physics step alone.
void BM_PhysicsStepOnly(benchmark::State& state) {
    if (!EnsureLevel()) return state.SkipWithError("level 4 did not load");
    for (auto _ : state) GameScene->Step(0.05f);
}
BENCHMARK(BM_PhysicsStepOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One drawn frame of play on level 4: clear, camera, level mesh, objects and
// creatures, hero, shadow, projectiles, snow, HUD, present.
void BM_DrawnFrame(benchmark::State& state) {
    if (!EnsureLevel()) return state.SkipWithError("level 4 did not load");
    for (auto _ : state) Pass(false, true);
}
BENCHMARK(BM_DrawnFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reference: the same frame with no banana culling (the banana group drawn
// whole, as every other group is).
void BM_DrawnFrameNoBananaCulling(benchmark::State& state) {
    if (!EnsureLevel()) return state.SkipWithError("level 4 did not load");
    const uint32_t bananaGroup = BananaGroup;
    BananaGroup = 99;  // no group has this slot: nothing is culled
    for (auto _ : state) Pass(false, true);
    BananaGroup = bananaGroup;
}
BENCHMARK(BM_DrawnFrameNoBananaCulling)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The longest of the 51 loading steps of level 4 (manual time: the longest
// step of each load); counters name the step and the whole load.
void BM_LongestLoadingStep(benchmark::State& state) {
    double longest = 0.0, total = 0.0;
    int longestStep = -1;
    for (auto _ : state) {
        double steps[51] = {};
        if (!LoadLevel(kLevel, steps)) return state.SkipWithError("level 4 did not load");
        double most = 0.0, sum = 0.0;
        for (int s = 0; s <= 50; ++s) {
            sum += steps[s];
            if (steps[s] > most) {
                most = steps[s];
                longestStep = s;
            }
        }
        longest = most;
        total = sum;
        state.SetIterationTime(most);
    }
    state.counters["step"] = longestStep;
    state.counters["longest_ms"] = longest * 1000.0;
    state.counters["whole_load_ms"] = total * 1000.0;
}
BENCHMARK(BM_LongestLoadingStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Reference: the level file read on its own (what step 25 does), after the
// previous level's objects are gone.
void BM_LevelFileReadAlone(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        EndCarRide();
        GameScene->ClearContactWatches();
        FreeLevelObjects();
        state.ResumeTiming();
        if (!LoadLevelFile(LevelFilesOf(StateFirstLevelCode + kLevel - 1)->level, GameScene)) {
            return state.SkipWithError("level file did not read");
        }
    }
    // Leave a whole level behind for whatever runs next.
    LoadLevel(kLevel);
}
BENCHMARK(BM_LevelFileReadAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!StartGame()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GameInput = g_realInput;
    return 0;
}
