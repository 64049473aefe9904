// The play pass over the fake back end, driven pass by pass with a fake
// clock and scripted input: the order of a tick, the pause menu, the time
// limit, the exit, the hidden combination and the HUD.
#include <cmath>
#include <cstdio>
#include <string>

#include <fmod.hpp>
#include <gtest/gtest.h>

#include "PlayTestSupport.h"
#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelLoading.h"
#include "game/level/LevelState.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/Contacts.h"
#include "game/play/HeroControl.h"
#include "game/play/HeroController.h"
#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/GrimVorlakAI.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/play/PlayDraw.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"
#include "platform/fmodex/audio_fixtures.h"

namespace {

struct Frame : ::testing::Test {
    FakeBackEndScope fakes;
    PlayWorld world{fakes};
    LevelParamValues savedParams = LevelParams;
    UserSettingsRecord savedSettings = UserSettings;
    float needBananas = 99999.0f;
    float clock = 10.0f;

    void SetUp() override {
        AppState = StatePlaying;
        fakes.scene.ray = [](Vec3 from, Vec3 to) -> double {
            if (from.y <= 0.0f || to.y >= 0.0f) return 1.5;
            return from.y / (from.y - to.y);
        };
        world.HeroBody()->Position = Vec3{0.0f, 2.0f, 0.0f};
        PauseRequestLatch = PauseEscLatch = PauseEnterLatch = false;
        PauseBlinkTimer = 0.0f;
        PauseBlinkVisible = true;
        LevelParams.World.TimeLimit = 900.0f;
        LevelParams.World.TimeBarely = 15.0f;
    }
    void TearDown() override {
        LevelParams = savedParams;
        UserSettings = savedSettings;
    }
    // One loop pass, elapsed seconds after the previous one.
    bool Pass(bool tick = true, bool draw = true, float elapsed = 0.05f) {
        PlayPassTiming t;
        t.previousPass = clock;
        clock += elapsed;
        t.now = clock;
        t.dt = 0.05f;
        t.tick = tick;
        t.drawFrame = draw;
        return RunPlayPass(t, needBananas);
    }
    size_t Steps() const { return fakes.scene.steps.size(); }
    // A banana group of one, and the record of the hero touching it (the
    // contact flag is the test's to set).
    ObjectGroup* BananaTheHeroTouches() {
        ObjectGroup* bananas = world.AddObjects(1, ObjectKind::Banana, "Textures/banana.jpg");
        ContactRecord touch{};
        touch.indexA = HeroObject->body->GetIndex();
        touch.indexB = bananas->objects[0]->mesh->GetIndex();
        fakes.scene.records[983] = touch;
        return bananas;
    }
    // The sound system on OpenAL's null device, every effect a short tone.
    void StartSound() {
        audiotest::Tone tone;
        tone.seconds = 0.05;
        const std::string file = soundDir.File("tone.wav");
        ASSERT_TRUE(audiotest::WriteWav(file, tone));
        for (auto& name : SoundNames) std::snprintf(name, kSoundNameLength, "%s", file.c_str());
        ASSERT_EQ(SoundSystem::Instance()->Init(false), kSoundOk);
    }
    audiotest::TempDir soundDir;
};

// The warning beep on OpenAL's null device: in the last TimeBarely seconds,
// once on the tick whose pass crosses a whole second of play time.
TEST_F(Frame, TheTimeWarningBeepsAsEachLastSecondBegins) {
    StartSound();
    struct Case {
        float played;
        float elapsed;  // the pass's length
        bool beeps;
    } cases[] = {
        {890.98f, 0.05f, true},   // 9.02 s left, the pass crosses 891
        {890.50f, 0.05f, false},  // no whole second crossed
        {884.98f, 0.05f, false},  // 15.02 s left: not yet
        {885.00f, 1.50f, true},   // a long pass crosses 886
        {899.96f, 0.05f, true},   // the last second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.played);
        PlayTime = c.played;
        MenuSoundChannel = nullptr;
        Pass(true, false, c.elapsed);
        EXPECT_EQ(MenuSoundChannel != nullptr, c.beeps);
    }
    MenuSoundChannel = nullptr;
    SoundSystem::Instance()->Shutdown();
}

// The banana's sound plays where the listener is: on the hero, as the tick
// that took the banana left it.
TEST_F(Frame, TheBananaSoundPlaysAtTheListener) {
    StartSound();
    BananaTheHeroTouches();
    BananaTotal = 2;
    fakes.scene.onStep = [&](float) {
        world.HeroBody()->Position = Vec3{4, 2, -6};
        world.HeroBody()->velocity = Vec3{1, 0, 2};
        fakes.scene.contacts.insert(983);
    };
    BananaChannel = nullptr;
    ASSERT_TRUE(Pass(true, false));
    ASSERT_EQ(CurrentHero->bananas, 1u);
    ASSERT_NE(BananaChannel, nullptr);
    FMOD_VECTOR pos{}, vel{};
    ASSERT_EQ(BananaChannel->get3DAttributes(&pos, &vel), FMOD_OK);
    EXPECT_NEAR(pos.x, 4, 1e-5f);
    EXPECT_NEAR(pos.y, 2, 1e-5f);
    EXPECT_NEAR(pos.z, -6, 1e-5f);
    EXPECT_NEAR(vel.x, 1, 1e-5f);
    EXPECT_NEAR(vel.z, 2, 1e-5f);
    BananaChannel = nullptr;
    SoundSystem::Instance()->Shutdown();
}

TEST_F(Frame, ATickRunsItsStagesInOrder) {
    // A snowball at the end of its flight, and a banana the physics step
    // finds the hero touching: the projectile pass after the step retires the
    // ball, and the contact pass after it counts the banana.
    Projectile& ball = SnowballPool[0];
    ball.entity = fakes.scene.Make();
    ball.active = 1;
    ball.life = 0.05f;
    ObjectGroup* bananas = BananaTheHeroTouches();
    BananaTotal = 1;
    fakes.scene.onStep = [&](float) {
        PassLog().push_back(ball.active ? "Step, ball in flight" : "Step");
        fakes.scene.contacts.insert(983);
    };
    ASSERT_TRUE(Pass(true, false));
    EXPECT_EQ(PassLog(), std::vector<std::string>{"Step, ball in flight"});
    EXPECT_EQ(ball.active, 0);
    EXPECT_EQ(ball.entity->Position.y, -3000.0f);
    EXPECT_EQ(CurrentHero->bananas, 1u);
    EXPECT_EQ(bananas->objects[0]->kind, ObjectKind::BananaTaken);
    EXPECT_FLOAT_EQ(PlayTime, 0.05f);
    EXPECT_GE(fakes.input.polls, 1);
    // A pass without a tick runs no logic.
    PassLog().clear();
    Pass(false, false);
    EXPECT_TRUE(PassLog().empty());
    EXPECT_FLOAT_EQ(PlayTime, 0.05f);
    EXPECT_EQ(CurrentHero->bananas, 1u);
    ball = Projectile{};
}

TEST_F(Frame, WMovesTheHeroAlongItsHeadingAndTheCameraFollows) {
    CurrentHero->heading = 0.5f;
    CurrentCamera->yaw = 0.5f + 3.1415927f;
    CurrentCamera->distance = 10.0f;
    fakes.input.keys = {DIK_W};
    Pass();
    const Vec3 f = world.HeroBody()->force;
    EXPECT_NEAR(std::atan2(f.x, f.z), 0.5f, 1e-5f);
    const Vec3 eye = CurrentCamera->position;
    EXPECT_NEAR(eye.y, 2.0f + 3.0f - 10.0f * CurrentCamera->forward.y, 1e-4f);
}

TEST_F(Frame, EscapePausesOnReleaseAndTheWorldStandsStill) {
    fakes.input.keys = {DIK_ESCAPE};
    Pass();
    Pass();
    EXPECT_FALSE(Paused);
    EXPECT_EQ(Steps(), 2u);
    fakes.input.keys = {};
    Pass();  // let go: paused, and this tick still steps the world once
    EXPECT_TRUE(Paused);
    EXPECT_EQ(Steps(), 3u);
    const float time = PlayTime;
    PassLog().clear();
    for (int i = 0; i < 20; ++i) Pass();
    EXPECT_EQ(Steps(), 3u);
    EXPECT_EQ(PlayTime, time);
    EXPECT_TRUE(PassLog().empty());
    EXPECT_EQ(AppState, StatePlaying);
    EXPECT_NE(fakes.fonts.Find("- ESC (Level Select)\n- Enter (Unpause)\n- Q (Quit)\n"), nullptr);
    EXPECT_NE(fakes.fonts.Find("Health: 100.0\n"), nullptr);

    // Enter, let go, resumes on the next pass.
    fakes.input.keys = {DIK_RETURN};
    Pass();
    EXPECT_TRUE(Paused);
    fakes.input.keys = {};
    Pass();
    EXPECT_FALSE(Paused);
    Pass();
    EXPECT_EQ(Steps(), 4u);
}

TEST_F(Frame, PausedPassWithoutADrawnFrameReadsNoInput) {
    Paused = true;
    fakes.input.keys = {DIK_Q};
    Pass(true, false);
    EXPECT_EQ(fakes.input.polls, 0);
    EXPECT_EQ(AppState, StatePlaying);
    Pass(true, true);
    EXPECT_EQ(AppState, StateQuit);
}

TEST_F(Frame, EscapeInThePauseMenuLeadsToLevelSelect) {
    Paused = true;
    fakes.input.keys = {DIK_ESCAPE};
    Pass();
    EXPECT_NE(fakes.fonts.Find("Loading Menu..."), nullptr);
    EXPECT_EQ(AppState, StatePlaying);
    fakes.input.keys = {};
    Pass();
    EXPECT_EQ(AppState, StateLevelSelect);
    EXPECT_FALSE(Paused);
}

TEST_F(Frame, PausedBlinkFlipsAfterHalfASecondOfDrawnPasses) {
    Paused = true;
    std::vector<bool> shown;
    for (int i = 0; i < 20; ++i) {
        fakes.fonts.texts.clear();
        Pass(true, i % 3 != 2, 0.0625f);  // every third pass draws nothing
        shown.push_back(fakes.fonts.Find("Paused") != nullptr);
    }
    // Only drawn passes gather time (0.0625 s each): the clock passes 0.5 on
    // the 9th drawn pass, which is pass 13.
    for (int i = 0; i < 20; ++i) {
        const bool drawn = i % 3 != 2;
        EXPECT_EQ(shown[i], drawn && i < 12) << i;
    }
}

TEST_F(Frame, LostInputQuits) {
    fakes.input.pollResult = false;
    fakes.input.acquireResult = false;
    Pass();
    EXPECT_EQ(AppState, StateQuit);
    EXPECT_EQ(Steps(), 1u);  // the tick still ends with its physics step
}

TEST_F(Frame, TheTimeLimitEndsPlayAsFailed) {
    LevelParams.World.TimeLimit = 1.0f;
    int passes = 0;
    while (PlayTime < 1.0f && passes < 100) {
        Pass();
        ++passes;
    }
    const size_t steps = Steps();
    EXPECT_NE(fakes.fonts.Find("FAILED"), nullptr);
    EXPECT_NE(fakes.fonts.Find("Brakka"), nullptr);
    // From now on nothing moves; the end timer runs on every pass.
    float endTimer = EndTimer;
    int toEnd = 0;
    while (AppState == StatePlaying && toEnd < 500) {
        Pass(toEnd % 2 == 0, false);
        ++toEnd;
    }
    EXPECT_EQ(AppState, StateFailed);
    EXPECT_EQ(Steps(), steps);
    int expected = 0;
    while (endTimer < 5.0f) {
        endTimer += 0.05f;
        ++expected;
    }
    EXPECT_EQ(toEnd, expected);
}

TEST_F(Frame, DeathFreezesTheWorldAndEndsAfterTheEndTimer) {
    CurrentHero->health = -1.0f;
    const size_t steps = Steps();
    int passes = 0;
    while (AppState == StatePlaying && passes < 500) {
        Pass();
        ++passes;
    }
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(AppState, StateFailed);
    float endTimer = 0.0f;
    int expected = 0;
    while (!(endTimer > 5.0f)) {
        endTimer += 0.05f;
        ++expected;
    }
    EXPECT_EQ(passes, expected);  // about 100 passes of the frame loop
    EXPECT_GE(passes, 100);
}

TEST_F(Frame, TheExitCompletesOnlyWithEveryBanana) {
    BananaTotal = 10;
    CurrentHero->bananas = 9;
    fakes.scene.contacts.insert(956);
    Pass();
    EXPECT_EQ(AppState, StatePlaying);
    EXPECT_EQ(fakes.scene.contacts.count(956), 0u);
    EXPECT_NE(fakes.fonts.Find("Collect 1 More Banana!\n"), nullptr);
    // Shown on the pass of the touch and the 40 after it.
    int shownFor = 0;
    for (int i = 0; i < 45; ++i) {
        fakes.fonts.texts.clear();
        Pass();
        if (fakes.fonts.Find("Collect 1 More Banana!\n")) ++shownFor;
    }
    EXPECT_EQ(shownFor, 40);

    CurrentHero->bananas = 10;
    fakes.scene.contacts.insert(956);
    Pass();
    EXPECT_EQ(AppState, StateResults);
}

TEST_F(Frame, TheHiddenCombinationCompletesTheLevel) {
    BananaTotal = 4;
    fakes.input.keys = {DIK_H, DIK_J, DIK_K, DIK_L};
    Pass();
    EXPECT_EQ(AppState, StateResults);
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(CurrentHero->bananas, 4u);
}

TEST_F(Frame, ACameraThatCannotBeSetEndsTheProgram) {
    fakes.renderer.cameraResult = false;
    EXPECT_FALSE(Pass());
    Paused = true;
    EXPECT_FALSE(Pass());
}

TEST_F(Frame, ASceneThatCannotBeBegunSkipsTheDrawingAndTheCarHintReset) {
    fakes.renderer.beginResult = false;
    fakes.scene.contacts.insert(966);
    Pass(false, true);
    EXPECT_TRUE(fakes.fonts.texts.empty());
    EXPECT_EQ(fakes.scene.contacts.count(966), 1u);
}

struct Hud : Frame {};

TEST_F(Hud, ExitUnlockedSitsOnScreenAtEveryWidth) {
    BananaTotal = 0;
    struct Case {
        uint32_t w, h;
        int x;
    } cases[] = {{1024, 768, 774}, {1280, 1024, 967}, {800, 600, 604}};
    for (const Case& c : cases) {
        UserSettings.Width = c.w;
        UserSettings.Height = c.h;
        UserSettings.sx = c.w * 0.0009765625f;
        UserSettings.sy = c.h * 0.0013020834f;
        for (bool paused : {false, true}) {
            Paused = paused;
            fakes.fonts.texts.clear();
            Pass(false, true);
            const TextCall* t = fakes.fonts.Find("Exit Unlocked!");
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->x, c.x) << c.w << (paused ? " paused" : " running");
            EXPECT_EQ(t->y, static_cast<int>(UserSettings.sy * 5.0f));
            EXPECT_LT(t->x, static_cast<int>(c.w));
            EXPECT_EQ(t->colour, 0xFFDCDC00u);
        }
    }
}

// The readouts show in the paused and the running frame alike: same places,
// colours and formats.
TEST_F(Hud, ReadoutsPausedAndRunning) {
    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        Paused = paused;
        BananaTotal = 12;
        CurrentHero->bananas = 5;
        CurrentHero->health = -3.5f;
        LevelParams.World.TimeLimit = 300.0f;
        LevelParams.World.TimeBarely = 15.0f;
        LevelParams.World.TimePlatinum = 120.0f;
        LevelParams.World.TimeGold = 180.0f;
        LevelParams.World.TimeSilver = 240.0f;
        PlayTime = 300.0f - 125.4f;
        fakes.fonts.texts.clear();
        Pass(false, true);
        const TextCall* health = fakes.fonts.Find("Health: 0.0\n");
        ASSERT_NE(health, nullptr);
        EXPECT_EQ(health->x, 5);
        EXPECT_EQ(health->y, static_cast<int>(UserSettings.sy * 5.0f));
        EXPECT_EQ(health->colour, 0xFFFF0000u);
        const TextCall* count = fakes.fonts.Find("5 of 12\n");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->x, 1024 - 140);
        EXPECT_EQ(count->colour, 0xFFDCDC00u);
        const TextCall* time = fakes.fonts.Find("02:05\n");
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->colour, 0xFFF0FF00u);  // 174.6 s played: gold
        EXPECT_EQ(time->x, 512 - 40);

        struct Case {
            float played;
            uint32_t colour;
        } colours[] = {{100.0f, 0xFFFFFFFFu}, {200.0f, 0xFFAFAFAFu}, {250.0f, 0xFFF07F00u}, {290.0f, 0xFF7F0000u}};
        for (const Case& c : colours) {
            PlayTime = c.played;
            fakes.fonts.texts.clear();
            Pass(false, true);
            bool found = false;
            for (const TextCall& t : fakes.fonts.texts) {
                if (t.text.size() == 6 && t.text[2] == ':') {
                    EXPECT_EQ(t.colour, c.colour) << c.played;
                    found = true;
                }
            }
            EXPECT_TRUE(found);
        }

        // Every banana taken: "Exit Unlocked!" once, in the count's stead.
        CurrentHero->bananas = 12;
        fakes.fonts.texts.clear();
        Pass(false, true);
        int exits = 0;
        for (const TextCall& t : fakes.fonts.texts) {
            if (t.text == "Exit Unlocked!") ++exits;
            EXPECT_EQ(t.text.find(" of "), std::string::npos) << t.text;
        }
        EXPECT_EQ(exits, 1);
    }
}

// The running frame's messages lie clear of the readouts' row: no text box
// of a message starts inside a readout's line.
TEST_F(Hud, RunningMessagesStayClearOfTheReadouts) {
    BananaTotal = 3;
    CurrentHero->bananas = 1;
    needBananas = 0.0f;
    fakes.scene.contacts.insert(966);
    Pass(false, true);
    const TextCall* need = fakes.fonts.Find("Collect 2 More Bananas!\n");
    const TextCall* hint = fakes.fonts.Find("Jump to Ride Car\n");
    const TextCall* health = fakes.fonts.Find("Health: 100.0\n");
    ASSERT_NE(need, nullptr);
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(health, nullptr);
    // The font's line is well under 40 px at 1024 x 768.
    EXPECT_GE(need->y - health->y, 40);
    EXPECT_GE(hint->y - health->y, 40);
    // The failure banner sits in the middle of the screen.
    CurrentHero->health = 0.0f;
    fakes.fonts.texts.clear();
    Pass(false, true);
    const TextCall* banner = fakes.fonts.Find("FAILED");
    ASSERT_NE(banner, nullptr);
    EXPECT_NE(fakes.fonts.Find("Health: 0.0\n"), nullptr);
    EXPECT_GE(banner->y, 300);
}

TEST_F(Hud, NeedBananasTextAndCarHint) {
    char text[64];
    FormatNeedBananas(text, sizeof text, 1);
    EXPECT_STREQ(text, "Collect 1 More Banana!\n");
    FormatNeedBananas(text, sizeof text, 7);
    EXPECT_STREQ(text, "Collect 7 More Bananas!\n");

    fakes.scene.contacts.insert(966);
    Pass(false, true);
    const TextCall* hint = fakes.fonts.Find("Jump to Ride Car\n");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->colour, 0xFF056BF2u);
    EXPECT_EQ(fakes.scene.contacts.count(966), 0u);
}

TEST_F(Hud, TheHeroFlashesRedAndWhiteAfterAHit) {
    CurrentHero->hitTimer = 0.0f;
    std::vector<bool> flashes;
    while (CurrentHero->hitTimer < LevelParams.Brakka.HitDelay) {
        flashes.push_back(HeroHitFlash());
        CurrentHero->hitTimer += 0.05f;
    }
    ASSERT_GE(flashes.size(), 8u);
    const bool expected[8] = {false, false, true, true, false, false, true, true};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(flashes[i], expected[i]) << i;
    EXPECT_FALSE(HeroHitFlash());

    CurrentHero->hitTimer = 0.15f;
    Pass(false, true);
    EXPECT_EQ(world.HeroMesh()->diffuse["default"].g, 0.0f);
    EXPECT_EQ(world.HeroMesh()->Position.y, -3000.0f);  // parked after the draw
}

TEST_F(Hud, BlobShadowLiesUnderTheHero) {
    BlobShadow = fakes.scene.Make();
    world.HeroBody()->Position = Vec3{3.0f, 2.0f, -7.0f};
    HeroMotion.groundHeight = 1.25f;
    Pass(false, true);
    EXPECT_EQ(Fake(BlobShadow)->draws, 1);
    EXPECT_FLOAT_EQ(BlobShadow->Position.x, 3.0f);
    EXPECT_FLOAT_EQ(BlobShadow->Position.y, 1.45f);
    EXPECT_FLOAT_EQ(BlobShadow->Position.z, -7.0f);
    fakes.scene.DestroyEntity(BlobShadow);
    BlobShadow = nullptr;
}

}  // namespace
