// The title screen's drawn frame, and play on the largest demo level (level 4)
// through the real back end: the CPU time of one logic tick after a drawn
// frame (as play runs them, with 13, 26 and 52 creatures) beside the physics
// step alone, one drawn frame beside the same frame with the banana group
// drawn whole (no distance or sight culling), and the longest of the 51
// loading steps beside the level file read on its own. Runs from anywhere: the
// run folder is BRAKKA_RUN_DIR, else the current folder when it is a run
// folder (build/run), else the build's; SDL's offscreen driver unless told
// otherwise.
//
// Budget: a tick plus a drawn frame under 10% of the 0.05 s tick (5 ms); no
// loading step longer than the 0.06 s between drawn frames.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelCreatures.h"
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
#include "game/play/PlayDraw.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/screens/TitleScreen.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"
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

#ifndef BRAKKA_RUN_DIR_DEFAULT
#define BRAKKA_RUN_DIR_DEFAULT ""
#endif

bool IsRunFolder() {
    return access("Brakka.ini", F_OK) == 0 && access("Levels", F_OK) == 0;
}

// Enters the run folder: BRAKKA_RUN_DIR when set, else the current folder
// when it is one, else ./run, else the build's run folder.
bool EnterRunFolder() {
    const char* env = std::getenv("BRAKKA_RUN_DIR");
    if (env && *env) {
        if (chdir(env) == 0 && IsRunFolder()) return true;
        std::fprintf(stderr, "play_bench: BRAKKA_RUN_DIR \"%s\" is not a run folder\n", env);
        return false;
    }
    if (IsRunFolder()) return true;
    for (const char* dir : {"run", BRAKKA_RUN_DIR_DEFAULT}) {
        if (*dir && chdir(dir) == 0 && IsRunFolder()) return true;
    }
    std::fprintf(stderr, "play_bench: no run folder here, in ./run or at \"%s\" (set BRAKKA_RUN_DIR)\n",
                 BRAKKA_RUN_DIR_DEFAULT);
    return false;
}

bool StartGame() {
    if (!EnterRunFolder()) return false;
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

// One drawn frame of the title screen as the frame loop draws it: clear, the
// screen camera, the three pictures (background, button strip, exit button),
// present. CPU time of the whole process.
void BM_TitleFrame(benchmark::State& state) {
    TitleScreen title;
    for (auto _ : state) {
        GameRenderer->Clear(true, true, true, 0);
        GameRenderer->SetCamera(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.0f, 1.0f, 0.0f});
        if (!GameRenderer->BeginScene()) return state.SkipWithError("the scene did not begin");
        GameDrawer->Begin();
        GameRenderer->SetLighting(false);
        GameRenderer->SetDepthTest(false);
        if (!title.Draw()) return state.SkipWithError("the title did not draw");
        GameDrawer->End();
        GameRenderer->EndScene();
        GameRenderer->Present();
    }
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

// The behaviour creatures of the level's groups.
std::vector<std::pair<CreatureGroup*, WorldObject*>> Creatures() {
    std::vector<std::pair<CreatureGroup*, WorldObject*>> out;
    if (!CurrentWorld) return out;
    for (CreatureGroup* g : CurrentWorld->creatureGroups) {
        if (!g || !IsBehaviourKind(g->kind)) continue;
        for (WorldObject* o : g->objects)
            if (o && o->ai) out.emplace_back(g, o);
    }
    return out;
}

// Places `copies` more of every behaviour creature beside it, made as the
// level file makes its creatures; false when one could not be made.
bool AddCreatureCopies(int copies) {
    for (auto [group, original] : Creatures()) {
        const Vec3 s = original->scale, p = original->position;
        const float heading = original->rotation.y;
        for (int k = 1; k <= copies; ++k) {
            const int32_t slot = group->AddObject();
            if (slot < 0) return false;
            WorldObject& c = *group->objects[slot];
            if (!c.LoadAnimatedModel(GameScene, s.x, original->modelPath)) return false;
            c.ResetTransform();
            c.SetScale(s.x, s.y, s.z);
            WorldObject* placed = AttachBehaviour(c, group->kind, group->staticBodies == 0 ? 2.0f : 0.0f);
            if (!placed) return false;
            placed->ResetTransform();
            c.SetRotation(0.0f, 0.0f, 0.0f);
            SetBehaviourHeading(c, group->kind, heading);
            placed->SetRotation(0.0f, heading, 0.0f);
            const Vec3 at{p.x + 2.5f * k, p.y, p.z + 2.5f * k};
            placed->SetPosition(at.x, at.y, at.z);
            c.body->Translate(at.x, at.y, at.z);
            c.body->MakeFrictionless();
            c.PlaceBody();
        }
    }
    return true;
}

// Chooses the level as the level-select glue does and runs its 51 steps;
// each step's time into stepSeconds when given. With copies, every creature
// gets that many copies before the contact watches are registered (step 38).
bool LoadLevel(int n, double* stepSeconds = nullptr, int copies = 0) {
    const LevelFileNames* files = LevelFilesOf(StateFirstLevelCode + n - 1);
    ReadLevelParams(files->params);
    const CameraParams& cam = LevelParams.Camera;
    GameRenderer->SetFog(cam.Fog != 0, 1, cam.FogNear, cam.FogFar, cam.FogDensity, cam.FogColor);
    GameScene->SetGravity(0.0f, LevelParams.World.Gravity, 0.0f);
    LevelCode = StateFirstLevelCode + n - 1;
    LoadStep = 0;
    for (int step = 0; step <= 50; ++step) {
        if (step == 38 && copies > 0 && !AddCreatureCopies(copies)) return false;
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

int g_loadedCopies = -1;  // copies of each creature in the loaded level; -1: none loaded
int g_baseCreatures = 0;  // the level's own behaviour creatures

// Level 4 with `copies` copies of each creature, settled by 40 play passes
// that tick and draw as play does.
bool EnsureLevel(int copies = 0) {
    if (g_loadedCopies == copies) return true;
    g_loadedCopies = -1;
    if (!LoadLevel(kLevel, nullptr, copies)) return false;
    if (copies == 0) g_baseCreatures = static_cast<int>(Creatures().size());
    for (int i = 0; i < 40; ++i) Pass(true, true);
    g_loadedCopies = copies;
    return true;
}

void KeepPlaying() {
    if (CurrentHero && CurrentHero->health < 50.0f) CurrentHero->health = 100.0f;
    AppState = StatePlaying;
}

// One logic tick of play on level 4 after a drawn frame, as the play loop
// runs them: input, the hero's control, the physics step, the creatures,
// projectiles, snow and contacts. The frame (not timed) parks the drawn
// creature and hero meshes far below the level, beside the idle
// projectiles. The argument is the creature count wanted: the level's own
// creatures and as many copies of each as make it up.
void BM_LogicTickAfterDrawnFrame(benchmark::State& state) {
    if (!EnsureLevel(0) || g_baseCreatures <= 0) return state.SkipWithError("level 4 did not load");
    const int wanted = static_cast<int>(state.range(0));
    const int copies = std::max(0, (wanted + g_baseCreatures / 2) / g_baseCreatures - 1);
    if (!EnsureLevel(copies)) return state.SkipWithError("level 4 with copied creatures did not load");
    for (auto _ : state) {
        state.PauseTiming();
        KeepPlaying();
        Pass(false, true);
        state.ResumeTiming();
        Pass(true, false);
    }
    KeepPlaying();
    state.counters["creatures"] = static_cast<double>(Creatures().size());
}
BENCHMARK(BM_LogicTickAfterDrawnFrame)->Arg(13)->Arg(26)->Arg(52)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reference: the tick's physics step alone, after the same drawn frame.
void BM_PhysicsStepAfterDrawnFrame(benchmark::State& state) {
    if (!EnsureLevel(0)) return state.SkipWithError("level 4 did not load");
    for (auto _ : state) {
        state.PauseTiming();
        KeepPlaying();
        Pass(false, true);
        state.ResumeTiming();
        GameScene->Step(0.05f);
    }
    KeepPlaying();
}
BENCHMARK(BM_PhysicsStepAfterDrawnFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One drawn frame of play on level 4: clear, camera, level mesh, objects and
// creatures, hero, shadow, projectiles, snow, HUD, present.
// Resident memory of the process in megabytes (VmRSS), 0 when unknown.
double ResidentMegabytes() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0.0;
    char line[256];
    double kb = 0.0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %lf kB", &kb) == 1) break;
    std::fclose(f);
    return kb / 1024.0;
}

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// CPU time of the whole process: the software GL draws on its own threads.
// The counters are the resident memory in play and the CPU time per frame of
// the main thread alone (the game's drawing, GL's vertex work and the binning
// of triangles into tiles; the rest is the rasteriser's threads).
void BM_DrawnFrame(benchmark::State& state) {
    if (!EnsureLevel()) return state.SkipWithError("level 4 did not load");
    const double t0 = ThreadCpuSeconds();
    for (auto _ : state) Pass(false, true);
    const double n = static_cast<double>(state.iterations());
    state.counters["main_thread_ms"] = n > 0 ? (ThreadCpuSeconds() - t0) * 1000.0 / n : 0.0;
    state.counters["resident_mb"] = ResidentMegabytes();
}
BENCHMARK(BM_DrawnFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

// Reference: the same frame with no banana culling (the banana group drawn
// whole, as every other group is).
void BM_DrawnFrameNoBananaCulling(benchmark::State& state) {
    if (!EnsureLevel()) return state.SkipWithError("level 4 did not load");
    const uint32_t bananaGroup = BananaGroup;
    BananaGroup = 99;  // no group has this slot: nothing is culled
    for (auto _ : state) Pass(false, true);
    BananaGroup = bananaGroup;
}
BENCHMARK(BM_DrawnFrameNoBananaCulling)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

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
    g_loadedCopies = -1;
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
    // Leave a whole level behind; the next benchmark loads its own.
    LoadLevel(kLevel);
    g_loadedCopies = -1;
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
