// The 51 loading steps over the fake back end, with a tiny level written
// into the test's own folder.
#include <unistd.h>

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "TinyLevel.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelLoading.h"
#include "game/level/LevelState.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroControl.h"
#include "game/play/HeroController.h"
#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/shell/GameLoop.h"
#include "game/shell/LevelReload.h"
#include "game/shell/ShellState.h"

namespace {

// Drives the level load one step at a time through LoadLevelStep, whose place is kept in the
// global LoadStep, and checks what each stretch of steps leaves behind. The fixture writes a tiny
// level into a temporary folder and makes that the working directory, so the game's relative paths
// find it. Results are read from globals such as CurrentHero and CurrentWorld, and from the fake
// scene's log, watches and physics steps. Because those globals outlive a test, the fixture resets
// the ones it needs on the way in and on the way out.
constexpr const char* kLevel = "Levels/Tiny.bkl";
constexpr const char* kMusic = "Music/none.mp3";

struct Loading : ::testing::Test {
    FakeBackEndScope fakes;
    std::string folder;
    char previous[4096] = {};
    TinyLevelFile level;

    // The order matters: the old working directory is saved before chdir, and the level file is
    // written after it, because kLevel is relative and would otherwise land outside the test's
    // folder.
    void SetUp() override {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        folder = MakeTempFolder("brakka-loading");
        WriteTinyModels(folder);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // Three bananas are spread over two groups with the same texture, so a search that stopped
        // at the first matching group would find two instead of three. Rock and goal share a model
        // and a type and differ only in texture and place.
        level.objectGroups = {
            {"Textures/banana.jpg", {{"Objects/box.3ds", {5, 1, 0}, 2}, {"Objects/box.3ds", {6, 1, 0}, 2}}},
            {"Textures/rock.jpg", {{"Objects/box.3ds", {9, 0, 9}, 0}}},
            {"Textures/banana.jpg", {{"Objects/box.3ds", {7, 1, 0}, 2}}},
            {"Textures/goal.jpg", {{"Objects/box.3ds", {50, 0, 50}, 0}}},
            {"Textures/car.jpg", {{"Objects/box.3ds", {20, 0, 20}, 1}}},
        };
        TinyCreatureGroup odd;
        odd.kind = 7;
        // Two creatures of one kind: this is where the 2 watches of id 7 and the 2 * 50 rocket
        // watches expected below come from.
        odd.positions = {{10, 2, 10}, {12, 2, 10}};
        level.creatureGroups = {odd};
        WriteLevelFile(kLevel, level);
        CurrentWorld = new LevelWorld(&fakes.renderer);
        CurrentCamera = new ChaseCamera(&fakes.renderer);
        // A finished load leaves LoadStep at 51, where LoadLevelStep returns true without doing
        // anything, so a test that didn't start from 0 would load nothing.
        LoadStep = 0;
    }
    // The ride ends first, while the car it uses still exists; only then are the level's objects
    // freed. The projectile pools and BlobShadow are globals that refer to entities of this test's
    // fake scene, so they are emptied before the next test brings a new scene.
    void TearDown() override {
        EndCarRide();
        FreeLevelObjects();
        for (Projectile& p : RocketPool) p = Projectile{};
        for (Projectile& p : SnowballPool) p = Projectile{};
        BlobShadow = nullptr;
        delete CurrentSnow;
        CurrentSnow = nullptr;
        // Back to the old directory before the folder is removed, so the process isn't left
        // standing in a deleted one.
        ASSERT_EQ(chdir(previous), 0);
        std::string rm = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(rm.c_str()), 0);
    }
    // Runs the load to its end; the number of calls it took.
    int LoadAll(const char* file = kLevel) {
        LoadStep = 0;
        int calls = 0;
        // The limit of 100 only ends a load that never reports its end. A normal one returns 51:
        // fifty calls that give false and one that gives true.
        while (calls < 100) {
            ++calls;
            if (LoadLevelStep(file, kMusic)) break;
        }
        return calls;
    }
};

TEST_F(Loading, FiftyOneStepsThenPlayBegins) {
    for (int i = 0; i < 50; ++i) {
        // Call i runs step i and leaves LoadStep at i + 1, so exactly one step runs per call and
        // the loading screen can be drawn in between.
        EXPECT_FALSE(LoadLevelStep(kLevel, kMusic)) << i;
        EXPECT_EQ(LoadStep, i + 1);
    }
    EXPECT_TRUE(LoadLevelStep(kLevel, kMusic));
    EXPECT_EQ(LoadStep, 51);
    // Counted before the extra call, so that a second settling step caused by calling again after
    // the end would show.
    const size_t steps = fakes.scene.steps.size();
    EXPECT_TRUE(LoadLevelStep(kLevel, kMusic));  // nothing more runs
    EXPECT_EQ(LoadStep, 51);
    EXPECT_EQ(fakes.scene.steps.size(), steps);
    ASSERT_EQ(steps, 1u);  // step 49's settling step
    EXPECT_FLOAT_EQ(fakes.scene.steps[0], 0.1f);
    ASSERT_NE(CurrentHero, nullptr);
    ASSERT_NE(BlobShadow, nullptr);
    ASSERT_NE(CurrentSnow, nullptr);
}

TEST_F(Loading, TextsOfTheLoadingScreen) {
    // The ranges include both ends and join without gaps from 0 to 60. The last one goes past step
    // 51 to show that the text stays defined beyond the end.
    struct Case {
        int from, to;
        const char* text;
    } cases[] = {
        {0, 1, "Setting Up Sound..."},
        {2, 2, "Resetting Objects..."},
        {3, 3, "Resetting World..."},
        {4, 4, "Creating Shadow..."},
        {5, 6, "Clearing Events..."},
        {7, 15, "Clearing Global Variables..."},
        {16, 22, "Setting Lights..."},
        {23, 24, "Resetting Level Variables..."},
        {25, 25, "Loading Level..."},
        {26, 26, "Creating Objects..."},
        {27, 31, "Creating Brakka..."},
        {32, 35, "Setting Camera..."},
        {36, 36, "Creating Snow..."},
        {37, 46, "Setting Up Collisions..."},
        {47, 48, "Initializing Sound and Music..."},
        {49, 50, "Finalizing..."},
        {51, 60, "Starting..."},
    };
    for (const Case& c : cases) {
        for (int s = c.from; s <= c.to; ++s) EXPECT_STREQ(LoadStepText(s), c.text) << s;
    }
}

TEST_F(Loading, HeroAndCameraStartWhereTheLevelSays) {
    LoadAll();
    ASSERT_NE(CurrentHero, nullptr);
    // The level's startHeading of 0.5 plus pi: the hero is turned half a circle from the camera's
    // yaw, which keeps 0.5 itself.
    EXPECT_FLOAT_EQ(CurrentHero->heading, 3.6415927f);
    EXPECT_FLOAT_EQ(CurrentCamera->yaw, 0.5f);
    // Minus 30 degrees in radians.
    EXPECT_FLOAT_EQ(CurrentCamera->pitch, -0.5235988f);
    EXPECT_FLOAT_EQ(CurrentCamera->distance, 10.0f);
    const Vec3 b = HeroObject->body->Position;
    EXPECT_FLOAT_EQ(b.x, 1.0f);
    EXPECT_FLOAT_EQ(b.y, 2.0f);
    EXPECT_FLOAT_EQ(b.z, 3.0f);
    EXPECT_EQ(Fake(HeroObject->body)->velocity.y, 0.0f);
    EXPECT_TRUE(Fake(HeroObject->body)->frictionless);
    // The camera was placed 10 behind and 3 above the hero's start.
    const Vec3 e = CurrentCamera->position;
    // The expected height uses the camera's own forward vector, so the check holds however pitch
    // is turned into a direction.
    EXPECT_NEAR(e.y, 2.0f + 3.0f - 10.0f * CurrentCamera->forward.y, 1e-4f);
    EXPECT_EQ(BlobShadow->Position.y, -10.0f);
    EXPECT_EQ(Fake(BlobShadow)->physicsMode, PhysicsGhost);
    EXPECT_EQ(fakes.scene.ellipsoids.front().y, 0.05f);
}

// Step 38 leaves the scene's next primitive colour red; step 50 puts the hero
// back on its start, at rest, wherever step 49's settling physics step left it.
TEST_F(Loading, ColourOfStep38AndTheHeroStoppedAtStep50) {
    // The hook runs inside the scene's physics step and throws the hero to another place with a
    // speed. Without it the hero would still rest on its start and the checks after step 50 would
    // pass even if that step did nothing.
    fakes.scene.onStep = [](float) {
        FakeEntity* body = Fake(HeroObject->body);
        body->velocity = Vec3{3, -4, 5};
        body->Position = Vec3{9, 9, 9};
    };
    uint32_t before38 = 0, after38 = 0;
    for (int step = 0; step <= 50; ++step) {
        // Read directly before and after step 38, so the change to red can be put down to that
        // step alone.
        if (step == 38) before38 = fakes.scene.Color;
        EXPECT_EQ(LoadLevelStep(kLevel, kMusic), step == 50) << step;
        if (step == 38) after38 = fakes.scene.Color;
    }
    EXPECT_NE(before38, 0xFFFF0000u);
    EXPECT_EQ(after38, 0xFFFF0000u);
    // Exactly one physics step ran, so the hook did disturb the hero once.
    ASSERT_EQ(fakes.scene.steps.size(), 1u);
    const FakeEntity* body = Fake(HeroObject->body);
    EXPECT_EQ(body->velocity.x, 0.0f);
    EXPECT_EQ(body->velocity.y, 0.0f);
    EXPECT_EQ(body->velocity.z, 0.0f);
    EXPECT_FLOAT_EQ(body->Position.x, 1.0f);
    EXPECT_FLOAT_EQ(body->Position.y, 2.0f);
    EXPECT_FLOAT_EQ(body->Position.z, 3.0f);
}

// The debug reload of level 1 under play: the world read again, the hero at
// the new level's start, and the watches those of the new level alone.
TEST_F(Loading, ReloadingLevelOneReplacesTheWorldTheHeroAndTheWatches) {
    LoadAll();
    ASSERT_EQ(fakes.scene.WatchCount(7), 2);
    // Every coordinate of the start differs from the first level's, so a hero kept from the old
    // level can't pass for a new one.
    level.start[0] = 40;
    level.start[1] = 5;
    level.start[2] = -6;
    level.creatureGroups[0].positions.push_back({14, 2, 10});
    WriteLevelFile("Levels/Level1.bkl", level);
    // Emptied so that the first entry afterwards is the reload's own first action.
    fakes.scene.log.clear();
    ReloadLevelOne();
    const Vec3 b = HeroObject->body->Position;
    EXPECT_FLOAT_EQ(b.x, 40.0f);
    EXPECT_FLOAT_EQ(b.y, 5.0f);
    EXPECT_FLOAT_EQ(b.z, -6.0f);
    EXPECT_TRUE(Fake(HeroObject->body)->frictionless);
    EXPECT_FLOAT_EQ(CurrentHero->heading, 3.6415927f);
    EXPECT_FLOAT_EQ(CurrentCamera->distance, 10.0f);
    // The watches go before anything else, as they refer to entities the reload is about to
    // destroy.
    EXPECT_EQ(fakes.scene.log.front(), "ClearContactWatches");
    EXPECT_EQ(fakes.scene.WatchCount(7), 3);  // the hero against each of the three creatures
    EXPECT_EQ(fakes.scene.WatchCount(983), 3);
    // A watch left over from the old level would name a destroyed entity.
    for (const Watch& w : fakes.scene.watches) EXPECT_TRUE(fakes.scene.Alive(w.a) && fakes.scene.Alive(w.b));
}

TEST_F(Loading, ContactWatchesOfTheLevel) {
    LoadAll();
    EXPECT_EQ(fakes.scene.WatchCount(983), 3);  // every banana of both banana groups
    EXPECT_EQ(fakes.scene.WatchCount(956), 1);
    EXPECT_EQ(fakes.scene.WatchCount(966), 1);
    EXPECT_EQ(fakes.scene.WatchCount(7), 2);         // hero against each creature of kind 7
    EXPECT_EQ(fakes.scene.WatchCount(777), 2 * 50);  // every rocket against each of them
    EXPECT_EQ(fakes.scene.WatchCount(0), 1);         // the hero's own group: unused
    for (const Watch& w : fakes.scene.watches) {
        // Rocket watches have a rocket as their first entity; the rest start with the hero's body.
        if (w.id != 777) {
            EXPECT_EQ(w.a, HeroObject->body);
        }
    }
    // Steps 39 to 46 reset the flags, in this order.
    const std::vector<int> expected = {2, 3, 1, 4, 983, 777, 956, 966};
    // One id per step, eight steps for eight ids. Ids 7 and 0 have watches too but are not reset
    // here.
    EXPECT_EQ(fakes.scene.resetsOf, expected);
}

TEST_F(Loading, LightsAndClearedValues) {
    // Each value is set to something other than its cleared state, so a step that forgets one is
    // noticed.
    PlayTime = 123.0f;
    Paused = true;
    FirstPersonView = true;
    EndTimer = 4.0f;
    GrimVorlakChasing = true;
    KillCounts[2] = 5;
    HeroMotion.jumping = true;
    HeroMotion.groundHeight = 77.0f;
    HeroMotion.onGround = true;
    LevelParams.World.AmbientR = 0.25f;
    LoadStep = 0;
    // Steps 0 to 23 only: stopping before the old objects are freed and the level is read keeps
    // the log down to the reset and the light.
    for (int i = 0; i < 24; ++i) LoadLevelStep(kLevel, kMusic);
    EXPECT_EQ(PlayTime, 0.0f);
    EXPECT_FALSE(Paused);
    EXPECT_FALSE(FirstPersonView);
    EXPECT_EQ(EndTimer, 0.0f);
    EXPECT_FALSE(GrimVorlakChasing);
    EXPECT_EQ(KillCounts[2], 0u);
    EXPECT_FALSE(HeroMotion.jumping);
    EXPECT_EQ(HeroMotion.groundHeight, 0.0f);  // a new level starts on no old ground
    EXPECT_FALSE(HeroMotion.onGround);
    EXPECT_EQ(fakes.scene.ambient.x, 0.25f);
    const std::vector<std::string> expected = {
        "ResetWorld",        "ClearLevelContactWatches", "ClearContactWatches", "DeleteLight 6", "CreateLight 6",
        "SetLightDirection", "SetLightDiffuse",          "SetLightAmbient",     "EnableLight 6"};
    // The whole log is compared, so an extra scene call or a changed order fails as well. Light 6
    // is deleted before it is created anew.
    EXPECT_EQ(fakes.scene.log, expected);
    EXPECT_TRUE(fakes.renderer.lighting);
    // LevelParams is shared between tests and TearDown leaves it alone, so the test's own value is
    // taken out here.
    LevelParams.World.AmbientR = 0.5f;
}

TEST_F(Loading, ARideStillUnderWayEndsBeforeTheOldLevelGoes) {
    LoadAll();
    WorldObject* car = nullptr;
    for (ObjectGroup* g : CurrentWorld->objectGroups) {
        // Group slots and object slots can both be null.
        if (!g) continue;
        for (WorldObject* o : g->objects)
            if (o && o->kind == ObjectKind::Car) car = o;
    }
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(EnterCarRide(car));
    // Kept now, because CurrentRide is null once the ride has ended.
    Entity* rideBody = CurrentRide->rideBody;
    Entity* carMesh = car->mesh;
    // Restarted by hand instead of with LoadAll, so the state can be checked between single steps.
    LoadStep = 0;
    LoadLevelStep(kLevel, kMusic);
    LoadLevelStep(kLevel, kMusic);
    EXPECT_TRUE(Riding);
    LoadLevelStep(kLevel, kMusic);  // step 2
    EXPECT_FALSE(Riding);
    EXPECT_EQ(CurrentRide, nullptr);
    EXPECT_FALSE(fakes.scene.Alive(rideBody));
    EXPECT_TRUE(fakes.scene.Alive(carMesh));  // the old level's objects go only at step 24
    EXPECT_EQ(Fake(carMesh)->physicsMode, PhysicsDynamic);
    while (!LoadLevelStep(kLevel, kMusic)) {
    }
    // The pointer serves only as a key here; its entity is gone.
    EXPECT_EQ(fakes.scene.destroyed.count(carMesh), 1u);
}

TEST_F(Loading, RepeatedLoadsKeepNothingOfThePreviousLevel) {
    LoadAll();
    // The first load sets the baseline. LoadAll doesn't clean up, so each further load has to free
    // the previous level itself, and anything it kept would add to these counts.
    const size_t entities = fakes.scene.entities.size();
    const size_t meshes = fakes.scene.meshes.size();
    const size_t textures = fakes.drawer.textures.size();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(LoadAll(), 51);
        EXPECT_EQ(fakes.scene.entities.size(), entities) << i;
        EXPECT_EQ(fakes.scene.meshes.size(), meshes) << i;
        EXPECT_EQ(fakes.drawer.textures.size(), textures) << i;
        EXPECT_EQ(fakes.scene.WatchCount(983), 3);
    }
}

TEST_F(Loading, AMissingMusicFileLeavesTheLevelWithoutMusic) {
    // The full 51 calls show that the load neither stops early nor ends the program.
    EXPECT_EQ(LoadAll(), 51);  // Music/none.mp3 does not exist
    EXPECT_NE(CurrentHero, nullptr);
}

using LoadingDeathTest = Loading;

// A level that cannot be loaded ends the program with a failure status, the
// cause on standard error before the game's own message.
TEST_F(LoadingDeathTest, AMissingLevelFileEndsTheProgramWithTheGamesMessage) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The "threadsafe" style runs this test again in a child process, and the exit happens there.
    // The parent lives on to match the message and run TearDown.
    EXPECT_EXIT(LoadAll("Levels/Missing.bkl"), ::testing::ExitedWithCode(1),
                "cannot load level \"Levels/Missing.bkl\": cannot open \"Levels/Missing.bkl\": No such file"
                ".*Error in Loading Level");
}

TEST_F(LoadingDeathTest, ALevelWithoutRoomForTheHeroEndsTheProgramWithTheGamesMessage) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // Nine creature groups are the most a level file may hold; with a tenth
    // the file itself is refused, so fill the world's slots another way: a
    // level whose hero model is missing.
    ASSERT_EQ(unlink("Creatures/brakka.md2"), 0);
    // The child repeats the test body up to this statement, so the hero's model is removed there
    // too. The level file itself is still valid, which lets the load get as far as creating the
    // hero.
    EXPECT_EXIT(LoadAll(), ::testing::ExitedWithCode(1), "no room or no model for the hero.*Error in Loading Level");
}

}  // namespace
