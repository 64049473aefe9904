// The four screens' logic and drawing against recording devices.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "BackEndFakes.h"
#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/save/SaveFile.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/LevelSelectScreen.h"
#include "game/screens/ResultsScreen.h"
#include "game/screens/TitleScreen.h"
#include "game/shell/GameLoop.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"
#include "platform/fmodex/audio_fixtures.h"

namespace {

// Gives each test its own devices, reset globals and a private working folder, because the screens
// reach all of these through process-wide state.
class ScreensTest : public ::testing::Test {
protected:
    FakeDrawer drawer;
    FakeFonts fonts;
    FakeInput input;
    std::filesystem::path folder;

    // Runs before a test builds its screen, so the device pointers, the window size and the medal
    // times are in place when a constructor reads them.
    void SetUp() override {
        GameDrawer = &drawer;
        GameFontSet = &fonts;
        GameInput = &input;
        SetSize(1024, 768);
        for (auto& done : LevelCompleted) done = 0;
        CurrentLevel = 1;
        LevelParams = LevelParamValues();
        LevelParams.World.TimeLimit = 900;
        LevelParams.World.TimeBarely = 15;
        LevelParams.World.TimePlatinum = 120;
        LevelParams.World.TimeGold = 180;
        LevelParams.World.TimeSilver = 240;
        SaveRecord = DefaultSaveRecord();
        // The test's name is part of the path, so two tests of this fixture do not meet in one
        // folder.
        folder = std::filesystem::temp_directory_path() /
                 ("brakka_screens_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // Must be read before the change of folder below. From then on relative paths such as
        // kSaveFile and Sounds/menu.wav land in the test's folder.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        // Step out first, so that the folder being deleted is no longer the working folder.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
        // The devices are members of the fixture and die with it, while these globals live on into
        // the next test.
        GameDrawer = nullptr;
        GameFontSet = nullptr;
        GameInput = nullptr;
    }
    // Derives the scale from a 1024 by 768 layout: 1024 x 768 gives about 1 and 1, and 800 x 600
    // gives about 0.78125 for both.
    static void SetSize(unsigned w, unsigned h) {
        UserSettings.Width = w;
        UserSettings.Height = h;
        UserSettings.sx = w * 0.0009765625f;
        UserSettings.sy = h * 0.0013020834f;
    }
    // The mouse at a fraction of the client area.
    static unsigned At(double fraction, unsigned size) { return static_cast<unsigned>(fraction * size); }

private:
    std::filesystem::path previous;
};

// ---------------------------------------------------------------- title

struct TitleCase {
    double fx, fy;
    bool click;
    int result;
    // 0 for no entry, 1 for the first and 2 for the credits. The exit is not numbered here but has
    // its own flag.
    unsigned hovered;
    bool exitHovered;
    bool leaving;
};

TEST_F(ScreensTest, TitleHitAreasAtBothSizes) {
    const TitleCase cases[] = {
        {0.75, 0.95, false, 0, 1, false, false},   // first entry: hovered, nothing happens
        {0.75, 0.95, true, 0, 1, false, false},    // ...even when clicked
        {0.90, 0.95, false, 0, 2, false, false},   // credits entry
        {0.90, 0.95, true, 100, 2, false, false},  // credits entry clicked
        {0.05, 0.95, false, 0, 0, true, false},    // exit hovered
        {0.05, 0.95, true, 10, 0, true, false},    // exit clicked
        {0.50, 0.50, false, 0, 0, false, false},   // picture
        {0.50, 0.50, true, 0, 0, false, true},     // a click on the picture leaves for level select
        {0.90, 0.90, true, 0, 0, false, true},     // above the strip
        {0.995, 0.95, true, 0, 0, false, true},    // right of the strip
    };
    // The same fractions must hit the same areas in both windows, which shows that the areas scale
    // with the client size.
    const unsigned sizes[2][2] = {{1024, 768}, {800, 600}};
    for (const auto& size : sizes) {
        SetSize(size[0], size[1]);
        for (const TitleCase& c : cases) {
            // A new screen for each case keeps hover and leaving from carrying over. It is built
            // while the button is up, so the press that follows counts as a new click.
            TitleScreen title;
            input.HoldButton(0, c.click);
            const int result = title.HandleInput(At(c.fx, size[0]), At(c.fy, size[1]), 0, 0, size[0], size[1]);
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " at " << c.fx << "," << c.fy);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(title.hovered, c.hovered);
            EXPECT_EQ(title.exitHovered != 0, c.exitHovered);
            EXPECT_EQ(title.leaving != 0, c.leaving);
            // Let go before the next screen is built; a button already down at that moment would
            // be taken as held over and its click ignored.
            input.HoldButton(0, false);
        }
    }
}

// A client of 1000 by 1000 turns fractions into exact pixels: 688 is the edge itself and hits
// nothing, 750 lies inside. In the last call the client starts at (100, 50), so the mouse at (850,
// 1000) becomes (750, 950).
TEST_F(ScreensTest, TitleBorderBelongsToNoEntry) {
    TitleScreen title;
    // Exactly on the first entry's left edge (0.688 of 1000 = 688) with a 1000-wide client.
    EXPECT_EQ(title.HandleInput(688, 950, 0, 0, 1000, 1000), 0);
    EXPECT_EQ(title.hovered, 0u);
    // The client origin is subtracted before the test.
    EXPECT_EQ(title.HandleInput(100 + 750, 50 + 950, 100, 50, 1000, 1000), 0);
    EXPECT_EQ(title.hovered, 1u);
}

TEST_F(ScreensTest, TitleBlinkAndHoverTiming) {
    TitleScreen title;
    // Draws one frame and returns the slot of its first sprite, the background. Clearing first
    // makes index 0 belong to this frame.
    auto background = [&]() {
        drawer.sprites.clear();
        title.Draw();
        return drawer.sprites.at(0).slot;
    };
    EXPECT_EQ(background(), 2);  // blinkCount starts at 1
    title.Update(0.3f);          // not more than 0.3 s: no period yet
    EXPECT_EQ(background(), 2);
    // Brings the sum to 0.35 s, past the 0.3 s period, so the background switches once.
    title.Update(0.05f);
    EXPECT_EQ(background(), 1);
    // Seven steps add about 0.35 s, which is more than one period and less than two, so exactly
    // one switch is expected.
    for (int i = 0; i < 7; ++i) title.Update(0.05f);
    EXPECT_EQ(background(), 2);

    // Hovering the first entry alternates the strip between slots 4 and 5.
    title.HandleInput(At(0.75, 1024), At(0.95, 768), 0, 0, 1024, 768);
    // One step longer than the period switches both pictures: the background goes from slot 2 to 1
    // and the hovered strip, the second sprite, to slot 5.
    title.Update(0.31f);
    drawer.sprites.clear();
    title.Draw();
    EXPECT_EQ(drawer.sprites.at(0).slot, 1);
    EXPECT_EQ(drawer.sprites.at(1).slot, 5);
    title.Update(0.31f);
    drawer.sprites.clear();
    title.Draw();
    EXPECT_EQ(drawer.sprites.at(1).slot, 4);
}

TEST_F(ScreensTest, TitleLayoutAndLeavingPicture) {
    SetSize(800, 600);
    TitleScreen title;
    // The constructor alone must have filled slots 1 to 8; nothing has been drawn yet.
    for (int slot = 1; slot <= 8; ++slot) EXPECT_FALSE(drawer.textures[slot].empty()) << slot;
    EXPECT_EQ(drawer.textures[3], "Menu/titleMenuLoad.jpg");
    title.Draw();
    ASSERT_EQ(drawer.sprites.size(), 3u);
    EXPECT_FLOAT_EQ(drawer.sprites[0].w, 800);
    // Layout units times the scale for 800 x 600: 854 becomes 667.1875, and 668 below becomes
    // 521.875.
    EXPECT_FLOAT_EQ(drawer.sprites[1].x, 0.78125f * 854);
    EXPECT_FLOAT_EQ(drawer.sprites[1].y, 0.78125f * 668);
    EXPECT_FLOAT_EQ(drawer.sprites[2].w, 0.78125f * 100);

    // Leaving takes two passes. The click returns 0, the next Draw shows the loading picture from
    // slot 3, and the second HandleInput returns 1. Returning 1 at once would give that picture no
    // frame.
    input.HoldButton(0, true);
    EXPECT_EQ(title.HandleInput(400, 300, 0, 0, 800, 600), 0);
    drawer.sprites.clear();
    title.Draw();
    EXPECT_EQ(drawer.sprites[0].slot, 3);
    EXPECT_EQ(title.HandleInput(400, 300, 0, 0, 800, 600), 1);
}

TEST_F(ScreensTest, TitleEscapeAndLostInput) {
    {
        TitleScreen title;
        input.keysAtNextPoll.insert(DIK_ESCAPE);
        EXPECT_EQ(title.HandleInput(0, 0, 0, 0, 1024, 768), 10);
        // Escape has to be up again, or the 10 expected from the second screen could come from the
        // key and not from the lost device.
        input.Hold(DIK_ESCAPE, false);
    }
    TitleScreen title;
    // With both polling and acquiring failing, the title gives up with 10, the same code as Escape
    // and the exit.
    input.pollResult = false;
    input.acquireResult = false;
    EXPECT_EQ(title.HandleInput(0, 0, 0, 0, 1024, 768), 10);
}

// The menu sound on OpenAL's null device: a mouse path over the title and the
// level select, and at each step whether the menu sound was played.
TEST_F(ScreensTest, MenuSoundMarksEachNewlyHoveredEntry) {
    audiotest::Tone tone;
    tone.seconds = 0.05;
    std::filesystem::create_directories("Sounds");
    // A real, very short sound file at the relative path; an assertion, because the steps below
    // say nothing without it.
    ASSERT_TRUE(audiotest::WriteWav("Sounds/menu.wav", tone));
    FillSoundNames();
    ASSERT_EQ(SoundSystem::Instance()->Init(false), kSoundOk);
    struct Step {
        const char* where;
        double fx, fy;
        bool sound;
    };
    // A generic lambda, so that the title and the level select, which take the same HandleInput
    // arguments, can share one walk.
    auto walk = [&](auto& screen, const std::vector<Step>& path) {
        for (const Step& st : path) {
            SCOPED_TRACE(st.where);
            // Cleared before each step, so a non-null channel afterwards can only come from this
            // step and not from an earlier one.
            MenuSoundChannel = nullptr;  // set again by the next play
            screen.HandleInput(At(st.fx, 1024), At(st.fy, 768), 0, 0, 1024, 768);
            EXPECT_EQ(MenuSoundChannel != nullptr, st.sound);
        }
    };
    {
        // The first entry is silent even when the mouse returns to it. The others sound on
        // entering, stay quiet while the mouse moves within them, and sound again after it has
        // been away.
        TitleScreen title;
        walk(title, {{"first entry", 0.75, 0.95, false},
                     {"second entry", 0.9, 0.95, true},
                     {"still the second entry", 0.91, 0.95, false},
                     {"back to the first", 0.75, 0.95, false},
                     {"the second again", 0.9, 0.95, true},
                     {"away", 0.5, 0.5, false},
                     {"exit", 0.05, 0.95, true},
                     {"still the exit", 0.06, 0.95, false},
                     {"away again", 0.5, 0.5, false},
                     {"the exit again", 0.05, 0.95, true}});
    }
    {
        // Opens level 2, which the path below needs: a locked level is not selected on hover.
        LevelCompleted[0] = 1;
        LevelSelectScreen screen;
        walk(screen, {{"level 1", 0.11, 0.26, true},
                      {"still level 1", 0.12, 0.26, false},
                      {"level 2", 0.17, 0.26, true},
                      {"nothing", 0.5, 0.5, false},
                      {"level 2 again", 0.17, 0.26, true},
                      {"back button", 0.05, 0.95, true}});
        // Selecting nothing is silent.
        MenuSoundChannel = nullptr;
        EXPECT_TRUE(screen.Select(0));
        EXPECT_EQ(MenuSoundChannel, nullptr);
    }
    // The global outlives this test, so it is left null and not pointing at a channel of a system
    // about to shut down.
    MenuSoundChannel = nullptr;
    SoundSystem::Instance()->Shutdown();
}

// ---------------------------------------------------------------- level select

TEST_F(ScreensTest, LevelSelectHitAreasAndLocks) {
    struct Case {
        // Counts from level 1, so 1 sets LevelCompleted[0] and thereby opens level 2.
        int completedUpTo;  // levels 1..n completed
        double fx, fy;
        bool click;
        // 1 stays on this screen and 0 goes back to the title. A chosen level n gives n + 2, so
        // level 4 gives 6.
        int result;
        // 0 for nothing, 1 to 4 for an open level, 8 for the back button. A locked level leaves it
        // at 0.
        int selection;
    };
    const Case cases[] = {
        {0, 0.11, 0.26, false, 1, 1},  // level 1 always open
        {0, 0.11, 0.26, true, 3, 1},   // chosen: code 3
        {0, 0.17, 0.26, true, 1, 0},   // level 2 locked: falls through
        {1, 0.17, 0.26, true, 4, 2},   // level 2 open once 1 is completed
        {1, 0.23, 0.26, true, 1, 0},   // level 3 still locked
        {3, 0.30, 0.26, true, 6, 4},   // level 4
        {0, 0.05, 0.95, false, 1, 8},  // back button hovered
        {0, 0.05, 0.95, true, 0, 8},   // back button clicked: title
        {0, 0.50, 0.50, true, 1, 0},   // anywhere else
    };
    const unsigned sizes[2][2] = {{1024, 768}, {800, 600}};
    for (const auto& size : sizes) {
        SetSize(size[0], size[1]);
        for (const Case& c : cases) {
            for (int level = 0; level < 4; ++level) LevelCompleted[level] = level < c.completedUpTo;
            LevelSelectScreen screen;
            // The previous case may have left the button down while this screen was built. Letting
            // it go and refreshing held makes the click set below count as new; without this step
            // it would look like one carried over.
            input.HoldButton(0, false);
            screen.held.Refresh();
            input.HoldButton(0, c.click);
            SCOPED_TRACE(testing::Message() << size[0] << " at " << c.fx << "," << c.fy);
            EXPECT_EQ(screen.HandleInput(At(c.fx, size[0]), At(c.fy, size[1]), 0, 0, size[0], size[1]), c.result);
            EXPECT_EQ(screen.selection, c.selection);
        }
    }
}

// With just level 1 completed, one screen shows all three button pictures: completed, open and
// locked.
TEST_F(ScreensTest, LevelSelectButtonPictures) {
    LevelCompleted[0] = 1;
    LevelSelectScreen screen;
    screen.Draw();
    // Background, panel (no selection: slot 9), then the four buttons.
    ASSERT_EQ(drawer.sprites.size(), 6u);
    EXPECT_EQ(drawer.sprites[1].slot, 9);
    EXPECT_EQ(drawer.sprites[2].slot, 5);  // level 1 completed
    EXPECT_EQ(drawer.sprites[3].slot, 3);  // level 2 open
    EXPECT_EQ(drawer.sprites[4].slot, 7);  // level 3 locked
    EXPECT_EQ(drawer.sprites[5].slot, 7);
    EXPECT_FLOAT_EQ(drawer.sprites[3].x, 178);
    EXPECT_FLOAT_EQ(drawer.sprites[3].u0, 0.015f);

    // Hovering without a click is enough to select level 2, and the selection changes what the
    // next frame contains.
    screen.HandleInput(At(0.17, 1024), At(0.26, 768), 0, 0, 1024, 768);
    drawer.sprites.clear();
    screen.Draw();
    // Panel 11 and thumbnail 18 of level 2, the buttons, then level 2's highlight.
    EXPECT_EQ(drawer.sprites[1].slot, 11);
    EXPECT_EQ(drawer.sprites[2].slot, 18);
    // Checked as the last sprite, since the highlight has to be painted over the button it marks.
    EXPECT_EQ(drawer.sprites.back().slot, 4);
    EXPECT_EQ(fonts.Color, 0xFFFFFF00u);
}

TEST_F(ScreensTest, LevelSelectReleasesEverySlotItLoads) {
    // Marks every slot the screen uses, as if a level had left its textures behind, so that a slot
    // the constructor forgets can be recognised.
    for (int slot = 1; slot <= 23; ++slot) drawer.textures[slot] = "level texture";
    {
        // The inner block ends the screen's life before the last loop, which checks what the
        // destructor leaves behind.
        LevelSelectScreen screen;
        for (int slot = 1; slot <= 23; ++slot) {
            // Exactly one release catches both a forgotten slot and a double release. It has to be
            // counted here, before the destructor adds releases of its own.
            EXPECT_EQ(std::count(drawer.released.begin(), drawer.released.end(), slot), 1) << slot;
            EXPECT_NE(drawer.textures[slot], "level texture");
        }
        EXPECT_EQ(drawer.textures[16], "Menu/level4.bmp");
        EXPECT_EQ(drawer.textures[23], "Menu/thumb1.bmp");
    }
    for (int slot = 1; slot <= 23; ++slot) EXPECT_TRUE(drawer.textures[slot].empty()) << slot;
}

// ---------------------------------------------------------------- held input across screens

TEST_F(ScreensTest, ClickOnBackReturnsToTitleWithoutQuitting) {
    // The back button lies over most of the title's exit area.
    auto level = std::make_unique<LevelSelectScreen>();
    // Pressed after the level select was built, so that screen takes it as a new click.
    input.HoldButton(0, true);
    const unsigned x = At(0.05, 1024), y = At(0.95, 768);
    ASSERT_EQ(level->HandleInput(x, y, 0, 0, 1024, 768), 0);
    // Destroyed before the title is built. Its destructor empties slots 1 to 23, which would
    // otherwise wipe the title's pictures in slots 1 to 8.
    level.reset();
    TitleScreen title;
    // The mouse rests on the exit with the button still down. A result of 10 in any of these
    // passes would end the game with a click meant for the back button.
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(title.HandleInput(x, y, 0, 0, 1024, 768), 0) << tick;
    input.HoldButton(0, false);
    // The pass that sees the button up is what makes the next press count; it returns nothing
    // itself.
    EXPECT_EQ(title.HandleInput(x, y, 0, 0, 1024, 768), 0);
    input.HoldButton(0, true);
    EXPECT_EQ(title.HandleInput(x, y, 0, 0, 1024, 768), 10);  // a new click does quit
}

TEST_F(ScreensTest, HeldEscapeLeavesExactlyOneScreen) {
    auto results = std::make_unique<ResultsScreen>(true, 10.0f);
    // A failed run has no time to count up, so a single update is enough for the screen to accept
    // input.
    results->Update(0.05f);
    input.Hold(DIK_ESCAPE, true);
    ASSERT_EQ(results->HandleInput(), 1);
    results.reset();
    LevelSelectScreen level;
    // 1 means the level select stays: the Escape that closed the results is still down and must
    // not close this screen too.
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(level.HandleInput(500, 400, 0, 0, 1024, 768), 1);
    input.Hold(DIK_ESCAPE, false);
    EXPECT_EQ(level.HandleInput(500, 400, 0, 0, 1024, 768), 1);
    input.Hold(DIK_ESCAPE, true);
    EXPECT_EQ(level.HandleInput(500, 400, 0, 0, 1024, 768), 0);
}

// The credits return 100 while they stay and 10 when they leave. The middle pass, with the button
// up, is needed before the second press is accepted.
TEST_F(ScreensTest, HeldClickDoesNotSkipTheCredits) {
    input.HoldButton(0, true);
    CreditsScreen credits;
    EXPECT_EQ(credits.HandleInput(), 100);
    input.HoldButton(0, false);
    EXPECT_EQ(credits.HandleInput(), 100);
    input.HoldButton(0, true);
    EXPECT_EQ(credits.HandleInput(), 10);
}

// ---------------------------------------------------------------- results

TEST_F(ScreensTest, MedalRuleAndItsBoundaries) {
    const struct {
        // With the fixture's times, barely starts at 900 - 15 = 885 inclusive. Below that, up to
        // 120 is platinum, up to 180 gold and up to 240 silver, each bound belonging to the better
        // medal; anything else is bronze, such as 884.9.
        float t;
        MedalRank rank;
    } cases[] = {
        {890, MedalBarely},   {885, MedalBarely},  {884.9f, MedalBronze}, {100, MedalPlatinum},
        {120, MedalPlatinum}, {120.5f, MedalGold}, {150, MedalGold},      {180, MedalGold},
        {200, MedalSilver},   {240, MedalSilver},  {240.1f, MedalBronze}, {300, MedalBronze},
    };
    for (const auto& c : cases) EXPECT_EQ(RankOf(c.t), c.rank) << c.t;
    // Barely is tested first, whatever the other thresholds say.
    LevelParams.World.TimeLimit = 100;
    // The barely mark is now 100 - 15 = 85, so 90 reaches it although 90 would also be within the
    // platinum time.
    EXPECT_EQ(RankOf(90), MedalBarely);
}

// Both functions work on whole seconds with the fraction cut off, not rounded: 125.7 becomes 125,
// which is 2 minutes and 5 seconds, and 59.99 stays at 59.
TEST_F(ScreensTest, MinutesAndSeconds) {
    const struct {
        float t;
        uint32_t minutes;
        float seconds;
    } cases[] = {{0, 0, 0}, {59.99f, 0, 59}, {60, 1, 0}, {125.7f, 2, 5}, {3599, 59, 59}, {3600, 60, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Minutes(c.t), c.minutes) << c.t;
        EXPECT_FLOAT_EQ(Seconds(c.t), c.seconds) << c.t;
    }
    EXPECT_LT(Seconds(-5.0f), 0.0f);  // shown as 0
    // Whole seconds beyond the 32-bit range are held at its ends; a NaN is 0.
    const struct {
        float t;
        // 2147483520 is the largest float below 2^31 and divides by 60 to exactly 35791392. 1e38
        // and infinity are held at 2147483647, which gives 35791394.
        uint32_t minutes;
    } beyond[] = {{2147483520.0f, 35791392}, {1e38f, 35791394}, {INFINITY, 35791394}, {NAN, 0}, {-NAN, 0}};
    for (const auto& c : beyond) EXPECT_EQ(Minutes(c.t), c.minutes) << c.t;
}

// 12 means the results stay and 1 leads to the level select. The whole path is walked here:
// counting, the finished text, the click, the loading text, leaving.
TEST_F(ScreensTest, ResultsCountUpThenRankAndLeave) {
    ResultsScreen results(false, 125.7f);
    EXPECT_EQ(results.HandleInput(), 12);  // input ignored while counting
    int ticks = 0;
    while (!results.countUpDone) {
        results.Update(0.05f);
        ++ticks;
    }
    // 25 ticks reach 125 and the 26th would pass the target, so the shown time stops at 125.7 and
    // not at 130.
    EXPECT_EQ(ticks, 26);  // 5 s per tick
    EXPECT_FLOAT_EQ(results.shownTime, 125.7f);
    results.Draw();
    EXPECT_TRUE(fonts.Shows("Level Complete!"));
    EXPECT_TRUE(fonts.Shows("TIME: 02:05\n"));
    EXPECT_TRUE(fonts.Shows("Platinum!") == false);
    EXPECT_TRUE(fonts.Shows("Gold!"));
    EXPECT_TRUE(fonts.Shows("Click to Continue"));

    // The first pass after the click still returns 12 and changes the text, so the loading message
    // gets a frame before the second pass returns 1.
    input.HoldButton(0, true);
    EXPECT_EQ(results.HandleInput(), 12);
    fonts.texts.clear();
    results.Draw();
    EXPECT_TRUE(fonts.Shows("Loading Menu..."));
    EXPECT_EQ(results.HandleInput(), 1);
}

TEST_F(ScreensTest, FailedRunShowsNoTimeAndSavesNothing) {
    ResultsScreen results(true, 50.0f);
    // Checked before any update: a failed run must neither complete the level nor create the save
    // file.
    EXPECT_EQ(LevelCompleted[0], 0);
    EXPECT_FALSE(std::filesystem::exists(kSaveFile));
    results.Update(0.05f);
    results.Draw();
    EXPECT_TRUE(fonts.Shows("Level FAILED!"));
    EXPECT_TRUE(fonts.Shows("Click to Continue"));
    // Looks through every recorded text for the word, since a time could appear with any digits
    // after it.
    for (const TextCall& t : fonts.texts) EXPECT_EQ(t.text.find("TIME"), std::string::npos);
}

// Arrays are indexed by level - 1, so level 2 is entry 1. Each screen lives only for its own block
// and gets no update: a result is recorded without waiting for the count-up.
TEST_F(ScreensTest, BestTimeIsKeptAndSaved) {
    CurrentLevel = 2;
    { ResultsScreen first(false, 200.0f); }
    EXPECT_EQ(LevelCompleted[1], 1);
    EXPECT_FLOAT_EQ(SaveRecord.bestTime[1], 200.0f);
    EXPECT_EQ(SaveRecord.medal[1], MedalSilver);

    { ResultsScreen slower(false, 300.0f); }
    EXPECT_FLOAT_EQ(SaveRecord.bestTime[1], 200.0f);
    EXPECT_EQ(SaveRecord.medal[1], MedalSilver);

    { ResultsScreen faster(false, 100.0f); }
    EXPECT_FLOAT_EQ(SaveRecord.bestTime[1], 100.0f);
    EXPECT_EQ(SaveRecord.medal[1], MedalPlatinum);

    // The file on disk holds the same record.
    SaveRecordData onDisk = DefaultSaveRecord();
    FILE* f = std::fopen(kSaveFile, "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(&onDisk, 1, sizeof onDisk, f), sizeof onDisk);
    std::fclose(f);
    EXPECT_FLOAT_EQ(onDisk.bestTime[1], 100.0f);
    EXPECT_EQ(onDisk.medal[1], static_cast<uint32_t>(MedalPlatinum));
}

TEST_F(ScreensTest, AStoredBestTimeThatIsNoTimeIsReplaced) {
    const struct {
        // NaN, the infinities, zero and negative values are no times and must lose to the new 100
        // s. 150 loses as the slower time, and 50 is kept as the faster one.
        float stored;
        bool replaced;
    } cases[] = {{NAN, true},  {-NAN, true},  {INFINITY, true}, {-INFINITY, true},
                 {0.0f, true}, {-1.0f, true}, {150.0f, true},   {50.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SaveRecord = DefaultSaveRecord();
        SaveRecord.bestTime[0] = c.stored;
        // Deliberately the wrong medal for a stored 50 s, so the kept case can show whether the
        // medal is worked out again.
        SaveRecord.medal[0] = MedalBronze;
        { ResultsScreen results(false, 100.0f); }
        EXPECT_EQ(LevelCompleted[0], 1);
        if (c.replaced) {
            // Compared exactly, since the new time is stored as given with no arithmetic on it.
            EXPECT_EQ(SaveRecord.bestTime[0], 100.0f);
            EXPECT_EQ(SaveRecord.medal[0], MedalPlatinum);
        } else {
            EXPECT_EQ(SaveRecord.bestTime[0], 50.0f);
            // The kept 50 s earns platinum under the fixture's times, so the stored bronze must
            // have been replaced although the time was not.
            EXPECT_EQ(SaveRecord.medal[0], RankOf(50.0f));
        }
    }
}

TEST_F(ScreensTest, ASaveFileStartUpCouldNotReadIsNotReplacedByAResult) {
    ASSERT_EQ(mkfifo(kSaveFile, 0666), 0);  // neither root nor anyone else can read a record from it
    ::testing::internal::CaptureStderr();
    // The load has to come before the result: it is what finds the file unreadable. It returns
    // true all the same, so play goes on.
    EXPECT_TRUE(LoadSaveFile());
    { ResultsScreen results(false, 100.0f); }
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Still a FIFO, so the result did not put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(kSaveFile));
    EXPECT_NE(err.find("was not written"), std::string::npos) << err;
    EXPECT_EQ(SaveRecord.bestTime[0], 100.0f);  // the run still counts in memory
    EXPECT_EQ(LevelCompleted[0], 1);
}

// Input held as play ends and let go while the time counts up: the first
// click (or Escape) once the count-up is done leads on.
TEST_F(ScreensTest, InputLetGoDuringTheCountUpIsFreeForTheNextClick) {
    const struct {
        const char* name;
        bool key;    // Escape, else the left button
        // A click first switches to the loading text and returns 12, while Escape leaves at once
        // with 1.
        int first;   // the result of the pass that sees it
        int second;  // ... and of the pass after it
    } cases[] = {{"left button", false, 12, 1}, {"Escape", true, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen reads its input only after a poll, so a change held from
        // now on is what the next poll reads.
        auto press = [&](bool down) {
            if (c.key)
                input.Hold(DIK_ESCAPE, down);
            else
                input.HoldButton(0, down);
        };
        // Pressed before the screen exists, like input still down from play.
        if (c.key)
            input.Hold(DIK_ESCAPE, true);
        else
            input.HoldButton(0, true);
        ResultsScreen results(false, 125.7f);
        results.Update(0.05f);
        EXPECT_EQ(results.HandleInput(), 12);
        press(false);  // let go while counting
        // Input is handled before each update, so at least one pass sees the release while the
        // time is still counting. That pass must note it even though it returns 12; otherwise the
        // press after the loop would look like the old one.
        while (!results.countUpDone) {
            EXPECT_EQ(results.HandleInput(), 12);
            results.Update(0.05f);
        }
        press(true);  // one click, down at the first pass that waits for it
        EXPECT_EQ(results.HandleInput(), c.first);
        EXPECT_EQ(results.HandleInput(), c.second);
        // Both steps leave nothing pressed for the next case, whose screen is built from the state
        // read last.
        press(false);
        input.Poll();
    }
}

TEST_F(ScreensTest, LevelsBeyondFourAreNeitherSavedNorRanked) {
    for (int level = 5; level <= 7; ++level) {
        CurrentLevel = level;
        // Copied before the screen is built, so that any byte the result changes shows in the
        // comparison.
        SaveRecordData before = SaveRecord;
        ResultsScreen results(false, 100.0f);
        EXPECT_EQ(std::memcmp(&before, &SaveRecord, sizeof before), 0) << level;
        EXPECT_EQ(results.HandleInput(), 12);
    }
}

TEST_F(ScreensTest, CompletingLevelFourLeadsToTheCredits) {
    CurrentLevel = 4;
    ResultsScreen results(false, 100.0f);
    while (!results.countUpDone) results.Update(0.05f);
    // Level 4 differs from the others here: elsewhere Escape leaves with 1 at once, but on the way
    // to the credits it returns 12 first and then 100.
    input.Hold(DIK_ESCAPE, true);
    EXPECT_EQ(results.HandleInput(), 12);  // Escape before the credits shows the leaving text first
    fonts.texts.clear();
    results.Draw();
    EXPECT_TRUE(fonts.Shows("Loading Credits..."));
    EXPECT_EQ(results.HandleInput(), 100);
    input.Hold(DIK_ESCAPE, false);

    // With level 4 just completed, slots 2 to 7 hold the CreditsComplete pictures. From the
    // fixture's fresh state slot 2 gets CreditsEnd1.png instead, as the next test shows.
    CreditsScreen credits;
    EXPECT_EQ(drawer.textures[1], "Textures/Credits.png");
    EXPECT_EQ(drawer.textures[2], "Textures/CreditsComplete1.png");
    EXPECT_EQ(drawer.textures[7], "Textures/CreditsComplete6.png");
}

// ---------------------------------------------------------------- credits

TEST_F(ScreensTest, CreditsLegsStopsAndPictures) {
    CreditsScreen credits;
    EXPECT_EQ(drawer.textures[2], "Textures/CreditsEnd1.png");
    // Where each leg ends, as a fraction of the 4700 unit picture. Leg 0 moves the bottom edge to
    // its stop, and the later legs move the top edge.
    const float stops[7] = {0.1149f, 0.1489f, 0.2766f, 0.3915f, 0.5106f, 0.6383f, 0.7511f};
    const float e = 0.01f;
    // Adds up moving time only. The limit of 200 s in the loop turns a leg that does not end into
    // a failure instead of an endless loop.
    float elapsed = 0;
    // Leg 0 opens the window downward: about 54 layout units a second.
    credits.Update(1.0f);
    // One second moves the edge by 0.01149, a tenth of the first stop, so leg 0 takes about 10 s.
    EXPECT_NEAR(credits.bottom, 0.01149f, 1e-5);
    EXPECT_EQ(credits.height, static_cast<uint32_t>(0.01149f * 4700));
    for (int leg = 0; leg < 7; ++leg) {
        while (credits.step == static_cast<uint32_t>(leg)) {
            credits.Update(e);
            elapsed += e;
            ASSERT_LT(elapsed, 200.0f);
        }
        EXPECT_EQ(credits.step, static_cast<uint32_t>(leg + 1));
        EXPECT_FLOAT_EQ(leg == 0 ? credits.bottom : credits.top, stops[leg]) << leg;
        EXPECT_FLOAT_EQ(credits.timer, 0.0f);
        // A pause of 4 s before the next leg: nothing moves.
        const float top = credits.top;
        // 399 steps of 0.01 s make 3.99 s, just short of the pause, so the next leg must not have
        // moved the window yet.
        for (int i = 0; i < 399; ++i) credits.Update(e);
        EXPECT_FLOAT_EQ(credits.top, top) << leg;
    }
    // The full window: 0.1149 of 4700 is 540.03, cut to 540.
    EXPECT_EQ(credits.height, 540u);
    while (credits.step == 7) credits.Update(e);
    EXPECT_EQ(credits.step, 8u);
    EXPECT_FLOAT_EQ(credits.bottom, 1.0f);
    // The window keeps its size at the end of the picture: 1 - 0.1149 = 0.8851.
    EXPECT_FLOAT_EQ(credits.top, 0.8851f);
    EXPECT_EQ(credits.picture, 0u);
    // Each step of 0.06 s moves on by one picture, up to the sixth.
    for (uint32_t picture = 1; picture <= 6; ++picture) {
        credits.Update(0.06f);
        EXPECT_EQ(credits.picture, picture);
    }
    // A long step after the last picture must not count past 6, since that number also chooses the
    // slot to draw.
    credits.Update(1.0f);
    EXPECT_EQ(credits.picture, 6u);
    drawer.sprites.clear();
    credits.Draw();
    ASSERT_EQ(drawer.sprites.size(), 1u);
    // Picture n lies in slot n + 1, because slot 1 holds the scrolling credits.
    EXPECT_EQ(drawer.sprites[0].slot, 7);
    EXPECT_FLOAT_EQ(drawer.sprites[0].y, 384 - 50);
}

TEST_F(ScreensTest, CreditsEscapeOrClickLeaves) {
    CreditsScreen credits;
    EXPECT_EQ(credits.HandleInput(), 100);
    // Pressed after the screen was built, so it counts as new and leaves with 10 in the same pass.
    input.Hold(DIK_ESCAPE, true);
    EXPECT_EQ(credits.HandleInput(), 10);
}

}  // namespace
