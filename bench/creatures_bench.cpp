// The cost of what moves in one logic tick of play besides the hero: the
// creature pass, the projectile pools and the snow, with the population of
// the most populous demo level, on the real back end (loaded by file name
// from the run folder, as the game loads it; SDL's offscreen driver and
// OpenAL's null device unless the environment says otherwise).
//
// Beside them, in the same run:
// - the creature pass on think ticks only, and with every creature thinking
//   on every tick: what the 15-tick think cadence saves;
// - the turn of one creature (WorldObject::SetRotation), which every
//   turning or chasing creature pays once per tick;
// - the tick's physics step (Scene::Step) alone, after the projectile pass
//   as play runs it, and with the idle projectiles spread apart;
// - the whole tick: the physics step and everything above, which must fit in
//   the logic step of 50 ms with room for the drawing.
//
// Every benchmark that steps the physics starts from the level freshly loaded
// and settled, so that none depends on what ran before it; the whole tick
// has a play frame drawn before each tick, as the play loop draws one
// between ticks (the frame parks the drawn creature meshes far below the
// level, beside the idle projectiles).
//
// Run from anywhere: the run folder is BRAKKA_RUN_DIR, or the build's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelLoading.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/BotAI.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/HeroController.h"
#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/PlayDraw.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/play/SpiderAI.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

#ifndef BRAKKA_RUN_DIR_DEFAULT
#define BRAKKA_RUN_DIR_DEFAULT ""
#endif

namespace {

constexpr float kDt = 0.05f;

struct Population {
    int level = 0;
    int creatures[5] = {};  // by kind; 0 unused
    int Total() const { return creatures[1] + creatures[2] + creatures[3] + creatures[4]; }
};

Population Counted;

Population CountCreatures(int level) {
    Population p;
    p.level = level;
    if (!CurrentWorld) return p;
    for (CreatureGroup* g : CurrentWorld->creatureGroups) {
        if (!g || g->kind < CreatureKind::GrimVorlak || g->kind > CreatureKind::Spider) continue;
        for (WorldObject* o : g->objects)
            if (o && o->ai) ++p.creatures[g->kind];
    }
    return p;
}

// The level-select glue and the 51 loading steps, without drawing.
bool LoadLevel(int n) {
    const int32_t code = StateFirstLevelCode + n - 1;
    const LevelFileNames* files = LevelFilesOf(code);
    if (!files) return false;
    CurrentLevel = n;
    ReadLevelParams(files->params);
    LevelCode = code;
    GameScene->SetGravity(0.0f, LevelParams.World.Gravity, 0.0f);
    LoadStep = 0;
    for (int pass = 0; pass < 60; ++pass) {
        if (LoadLevelStep(files->level, files->music)) {
            AppState = StatePlaying;
            return CurrentHero != nullptr;
        }
    }
    return false;
}

bool StartGame() {
    std::string run = BRAKKA_RUN_DIR_DEFAULT;
    if (const char* env = std::getenv("BRAKKA_RUN_DIR")) run = env;
    if (run.empty() || chdir(run.c_str()) != 0) {
        std::fprintf(stderr, "creatures_bench: cannot enter the run folder \"%s\"\n", run.c_str());
        return false;
    }
    GameHooks.MakeLevelObjects = [](Renderer* r) {
        CurrentWorld = new LevelWorld(r);
        CurrentCamera = new ChaseCamera(r);
    };
    GameHooks.LoadLevelStep = LoadLevelStep;
    GameHooks.LoadStepText = LoadStepText;
    GameHooks.ReleaseSounds = [] {
        MusicPlayer.Release();
        EffectsPlayer.Release();
    };
    GameHooks.DeleteScreensForShutDown = [] {};
    UserSettings = UserSettingsRecord{};
    if (!RegisterGameWindowClass(GameWindowClass(nullptr))) return false;
    if (!CreateGameWindow(nullptr, UserSettings.Width, UserSettings.Height)) return false;
    if (!RendererLoader::CreateHolder(&GameHolder)) return false;
    if (!StartGraphics(UserSettings.Width, UserSettings.Height, true)) {
        std::fprintf(stderr, "creatures_bench: the back end did not start (is it built into the run folder?)\n");
        return false;
    }
    GameSoundSystem = SoundSystem::Instance();
    if (GameSoundSystem) GameSoundSystem->Init(false);
    FillSoundNames();

    // The most populous of the four demo levels stays loaded.
    for (int n = 1; n <= 4; ++n) {
        if (!LoadLevel(n)) {
            std::fprintf(stderr, "creatures_bench: level %d did not load\n", n);
            return false;
        }
        const Population p = CountCreatures(n);
        if (p.Total() > Counted.Total()) Counted = p;
    }
    if (Counted.level != 4 && !LoadLevel(Counted.level)) return false;
    std::fprintf(stderr, "creatures_bench: level %d, %d GrimVorlaks, %d BlueBots, %d RedBots, %d spiders\n",
                 Counted.level, Counted.creatures[1], Counted.creatures[2], Counted.creatures[3], Counted.creatures[4]);
    return true;
}

// The movers of one tick after its physics step.
void Movers() {
    UpdateCreatures();
    UpdateRockets(kDt);
    UpdateSnowballs(kDt);
    if (CurrentSnow) CurrentSnow->Update(kDt);
}

// One play frame as the play pass draws it (not timed by the callers).
void DrawFrame() {
    if (CurrentHero && CurrentHero->health < 50.0f) CurrentHero->health = 100.0f;  // keep playing
    if (DrawPlayFrame(99999.0f) == PlayDrawResult::Drawn) GameRenderer->Present();
    AppState = StatePlaying;
}

// The most populous level loaded again and settled by 40 ticks with a frame
// drawn after each: the same start whatever ran before.
bool Fresh(benchmark::State& state) {
    if (!LoadLevel(Counted.level)) {
        state.SkipWithError("the level did not load again");
        return false;
    }
    for (int i = 0; i < 40; ++i) {
        GameScene->Step(kDt);
        Movers();
        DrawFrame();
    }
    return true;
}

// Sets every creature's think timer so that the next pass thinks.
void DueToThink() {
    for (CreatureGroup* g : CurrentWorld->creatureGroups) {
        if (!g) continue;
        for (WorldObject* o : g->objects) {
            if (!o || !o->ai) continue;
            switch (g->kind) {
                case CreatureKind::GrimVorlak:
                    static_cast<GrimVorlakAI*>(o->ai)->thinkTimer = 0.75f;
                    break;
                case CreatureKind::BlueBot:
                case CreatureKind::RedBot:
                    static_cast<BotAI*>(o->ai)->thinkTimer = 0.75f;
                    break;
                case CreatureKind::Spider:
                    static_cast<SpiderAI*>(o->ai)->thinkTimer = 0.75f;
                    break;
                default:
                    break;
            }
        }
    }
}

void Label(benchmark::State& state) {
    state.counters["creatures"] = Counted.Total();
    state.counters["level"] = Counted.level;
}

// The creature pass as play runs it: one tick in 15 thinks.
void BM_CreaturePass(benchmark::State& state) {
    for (auto _ : state) UpdateCreatures();
    Label(state);
}
BENCHMARK(BM_CreaturePass);

// A think tick alone: every creature runs its sight test (bots cast a ray).
void BM_CreaturePassThinkTick(benchmark::State& state) {
    for (auto _ : state) {
        DueToThink();
        UpdateCreatures();
    }
    Label(state);
}
BENCHMARK(BM_CreaturePassThinkTick);

// The projectile pools: 50 rockets and 50 snowballs, parked or in flight.
void BM_ProjectilePools(benchmark::State& state) {
    for (auto _ : state) {
        UpdateRockets(kDt);
        UpdateSnowballs(kDt);
    }
}
BENCHMARK(BM_ProjectilePools);

// The snow: at most one batch, the spawn centre, ageing and fall.
void BM_SnowUpdate(benchmark::State& state) {
    for (auto _ : state)
        if (CurrentSnow) CurrentSnow->Update(kDt);
    state.counters["flakes"] = CurrentSnow && CurrentSnow->system ? CurrentSnow->system->LiveCount() : 0;
}
BENCHMARK(BM_SnowUpdate);

// Everything of the tick that moves besides the hero, after its physics step.
void BM_MoversOfATick(benchmark::State& state) {
    for (auto _ : state) {
        UpdateCreatures();
        UpdateRockets(kDt);
        UpdateSnowballs(kDt);
        if (CurrentSnow) CurrentSnow->Update(kDt);
    }
    Label(state);
}
BENCHMARK(BM_MoversOfATick);

// What a creature that turns (wandering) or faces the hero pays per tick:
// WorldObject::SetRotation re-applies the mesh's whole transform, its scale
// included, and the back end rebuilds a scaled entity's hull on every Scale.
void BM_CreatureTurn(benchmark::State& state) {
    WorldObject* creature = nullptr;
    for (CreatureGroup* g : CurrentWorld->creatureGroups) {
        if (!g || g->kind < CreatureKind::GrimVorlak || g->kind > CreatureKind::Spider) continue;
        for (WorldObject* o : g->objects)
            if (o && o->ai && !creature) creature = o;
    }
    if (!creature) {
        state.SkipWithError("no creature");
        return;
    }
    const Vec3 kept = creature->rotation;
    float heading = kept.y;
    for (auto _ : state) {
        heading += 0.01f;
        creature->SetRotation(0.0f, heading, 0.0f);
    }
    creature->SetRotation(kept.x, kept.y, kept.z);
}
BENCHMARK(BM_CreatureTurn);

// Reference: the tick's physics step of the same level, alone.
void BM_PhysicsStep(benchmark::State& state) {
    if (!Fresh(state)) return;
    for (auto _ : state) GameScene->Step(kDt);
    Label(state);
}
BENCHMARK(BM_PhysicsStep);

// The step as play runs it, after the projectile pass has parked the 100
// idle projectiles, all at the one park position, again.
void BM_PhysicsStepAfterParking(benchmark::State& state) {
    if (!Fresh(state)) return;
    for (auto _ : state) {
        UpdateRockets(kDt);
        UpdateSnowballs(kDt);
        GameScene->Step(kDt);
    }
}
BENCHMARK(BM_PhysicsStepAfterParking);

// The same step with the idle projectiles spread out below the world, 10
// apart, instead of piled up on one point (what parking them apart would
// cost); the next projectile pass piles them up again.
void BM_PhysicsStepPoolsSpreadOut(benchmark::State& state) {
    if (!Fresh(state)) return;
    int i = 0;
    for (Projectile* pool : {SnowballPool, RocketPool}) {
        for (int k = 0; k < kProjectilePoolSize; ++k, ++i) {
            if (!pool[k].entity) continue;
            pool[k].entity->ResetTransform();
            pool[k].entity->Translate(static_cast<float>(i) * 10.0f, -3000.0f, 0.0f);
        }
    }
    for (auto _ : state) GameScene->Step(kDt);
}
BENCHMARK(BM_PhysicsStepPoolsSpreadOut);

// The step, then the movers and the contact rules, then the flags cleared:
// a logic tick less the hero's own control, each after a drawn play frame
// (not timed) as in play.
void BM_TickFromThePhysicsStep(benchmark::State& state) {
    if (!Fresh(state)) return;
    for (auto _ : state) {
        state.PauseTiming();
        DrawFrame();
        state.ResumeTiming();
        GameScene->Step(kDt);
        Movers();
        UpdateContacts();
        for (int id : {1, 2, 3, 4, 777, 956, 966, 983}) GameScene->ResetContact(id);
    }
    Label(state);
}
BENCHMARK(BM_TickFromThePhysicsStep);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    benchmark::Initialize(&argc, argv);
    if (!StartGame()) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndCarRide();
    return 0;
}
