// The frame loop and the state machine under a fake clock and fake screens,
// and the whole entry function against the fixture back end.
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <win32_sdl.h>

#include "ShellTestSupport.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/save/SaveFile.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

namespace {

using Pass = FrameLoop::Pass;

// Messages are removed but never dispatched, so no window procedure runs for them. SetUp() and
// TearDown() both call this because a message left behind, a quit message above all, would be
// taken by the first pass of the next test.
void DrainQueue() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// PM_NOREMOVE leaves the quit message in the queue, so asking does not change what a later pass
// receives. The message number is read only after a successful peek, since msg is not initialised.
bool QueueHoldsQuit() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) && msg.message == WM_QUIT;
}

// Drives FrameLoop one pass at a time. What it touches is largely global (hooks, recorded calls,
// AppState, message queue), so the tests that run a table of cases call TearDown() and SetUp()
// themselves between rows. The loop member is not rebuilt by that; it only gets StartTimers()
// again.
class LoopTest : public ::testing::Test {
protected:
    // The clock must be 0 before StartTimers(), because the times the tests pass to RunAt() are
    // counted from that moment. Values a test wants to preset, such as AppState or a hook, have to
    // be set after this has run.
    void SetUp() override {
        ResetShellState();
        InstallFakeHooks();
        UseFakeRenderer();
        DrainQueue();
        hooks().clock = 0;
        loop.StartTimers();
    }
    // Also called from within tests that loop over cases, so it has to leave things fit for
    // another SetUp().
    void TearDown() override {
        ReleaseFakeRenderer();
        DrainQueue();
    }

    // One pass at the given clock; the hook events of the pass, without sleeps.
    Pass RunAt(uint64_t ms) {
        // The clock is an absolute value, not a step: calls within one test must use rising times,
        // measured from the clock at StartTimers().
        hooks().clock = ms;
        hooks().events.clear();
        // With both logs emptied, the events and renderer calls read afterwards belong to this
        // pass alone.
        state().calls.clear();
        // Cleared so that QuitPosted() cannot see a quit message taken by an earlier pass.
        loop.lastMessage = MSG{};
        return loop.RunPass();
    }
    // Keeps the recorded order and drops entries that begin with "Sleep("; rfind with position 0
    // matches only at the start of the string. Tests about the sleep itself read hooks().events
    // directly.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const std::string& e : hooks().events)
            if (e.rfind("Sleep(", 0) != 0) out.push_back(e);
        return out;
    }
    // A quit message can be in either of two places: taken by this pass, which puts it in
    // lastMessage, or posted by the pass after it had fetched its one message, which leaves it in
    // the queue.
    bool QuitPosted() const { return loop.lastMessage.message == WM_QUIT || QueueHoldsQuit(); }

    TempWorkDir dir;
    FrameLoop loop;
};

// ---------------------------------------------------------------------------
// Timing
// ---------------------------------------------------------------------------

struct GateCase {
    uint64_t at;  // ms after the timers started
    bool tick;
    bool draw;
};
// Each gate measures from its own last firing. The tick at 51 moves the next one past 101, so 102
// fires; the draw at 61 moves the next one past 121, so 122 fires. After the gap up to 400 both
// fire once and 401 gives nothing: missed ticks are not made up. The rows must stay in rising
// order, since each depends on the ones before.
const GateCase kGates[] = {
    {15, false, false}, {50, false, false},  // exactly 0.05 s is not more than 0.05 s
    {51, true, false},  {60, false, false},  // exactly 0.06 s is not more than 0.06 s
    {61, false, true},  {101, false, false}, {102, true, false},  {121, false, false},
    {122, false, true}, {400, true, true},   {401, false, false},
};

// The pass comes in as a callable because RunAt() is a protected member of the fixture, out of
// reach for a free function. Adding base to the table's times lets the same rows be checked from a
// clock of 0 and from a very large one.
void CheckGates(LoopTest* t, FrameLoop& loop, uint64_t base, std::vector<GateCase> cases,
                std::function<Pass(uint64_t)> run) {
    // dt is 0 until the first tick and then stays at 0.05, also on passes without a tick. At +50
    // it is still 0; at +60, where nothing fires, it is already 0.05.
    bool ticked = false;
    for (const GateCase& c : cases) {
        SCOPED_TRACE("pass at +" + std::to_string(c.at) + " ms");
        EXPECT_EQ(run(base + c.at), Pass::Continue);
        EXPECT_EQ(loop.tick, c.tick);
        EXPECT_EQ(loop.drawFrame, c.draw);
        ticked = ticked || c.tick;
        EXPECT_FLOAT_EQ(loop.dt, ticked ? 0.05f : 0.0f);
        // The back buffer is cleared and presented only on drawn passes.
        EXPECT_EQ(state().CallsStartingWith("Renderer::Clear(true, true, true, 0)").size(), c.draw ? 1u : 0u);
        EXPECT_EQ(state().CallsStartingWith("Renderer::Present").size(), c.draw ? 1u : 0u);
    }
}

// Runs the table from the clock value 0 that SetUp() started the timers with.
TEST_F(LoopTest, TicksAfterMoreThan50msAndDrawsAfterMoreThan60ms) {
    CheckGates(this, loop, 0, std::vector<GateCase>(std::begin(kGates), std::end(kGates)),
               [this](uint64_t ms) { return RunAt(ms); });
}

// The three times separate the two gates: 50 opens neither, 51 only the tick, which updates the
// screen and then reads its input, and 61 only the drawing, as just 10 ms have passed since the
// tick.
TEST_F(LoopTest, ScreensGetNoWorkBeforeTheFirstTick) {
    RunAt(50);
    EXPECT_TRUE(Events().empty());
    RunAt(51);
    EXPECT_EQ(Events(), (std::vector<std::string>{"UpdateTitle(0.05)", "TitleInput(0,0,0,0,0,0)"}));
    RunAt(61);
    EXPECT_EQ(Events(), std::vector<std::string>{"DrawTitle"});
}

TEST_F(LoopTest, GatesKeepWorkingAfterMonthsOfRunning) {
    // 100 days in: a 32-bit millisecond counter would have wrapped twice and a
    // float of seconds would advance in steps of 0.5 s.
    const uint64_t base = 100ull * 24 * 3600 * 1000;
    // The base is 8,640,000,000 ms, more than twice 2^32. The timers are started again from there;
    // with those from SetUp(), which began at 0, the pass at +15 would find both gates long
    // overdue.
    hooks().clock = base;
    loop.StartTimers();
    CheckGates(this, loop, base, std::vector<GateCase>(std::begin(kGates), std::end(kGates)),
               [this](uint64_t ms) { return RunAt(ms); });
}

// Advance() adds the unsigned 32-bit difference to a wider total. From 0xFFFFFFF0 to 0xFFFFFFFF is
// 15, so 1000 becomes 1015; from there to 0x10 is 17 modulo 2^32, so 1032. The same reading again
// adds 0, and last keeps the raw clock value.
TEST(MillisecondCounter, CountsAcrossTheWrapOfThe32BitClock) {
    MillisecondCounter counter{0xFFFFFFF0u, 1000};
    EXPECT_EQ(counter.Advance(0xFFFFFFFFu), 1015u);
    EXPECT_EQ(counter.Advance(0x00000010u), 1032u);  // wrapped
    EXPECT_EQ(counter.Advance(0x00000010u), 1032u);
    EXPECT_EQ(counter.last, 0x10u);
}

// This one uses the real clock. The upper bound takes for granted that the test program gets here
// within an hour of its start.
TEST(MillisecondsSinceStart, NeverGoesBack) {
    const uint64_t a = MillisecondsSinceStart();
    Sleep(2);
    const uint64_t b = MillisecondsSinceStart();
    EXPECT_GE(b, a + 2);
    EXPECT_LT(a, 60u * 60u * 1000u);  // counted from program start, not from boot
}

// Nothing is due at 10 ms, so the sleep does not depend on a tick or a drawn frame. Being the
// front entry, it also comes before whatever else the pass records.
TEST_F(LoopTest, EachPassSleeps15ms) {
    RunAt(10);
    EXPECT_EQ(hooks().events.front(), "Sleep(15)");
}

// ---------------------------------------------------------------------------
// Messages and the inactive wait
// ---------------------------------------------------------------------------

TEST_F(LoopTest, HandlesAtMostOneMessagePerPass) {
    // Posted with no window, so these are thread messages that no window procedure gets. Their
    // numbers rise with the order of posting, which lets the checks see that the oldest is taken
    // first.
    for (UINT m = WM_USER + 1; m <= WM_USER + 3; ++m) PostMessageA(nullptr, m, m, 0);
    RunAt(10);
    EXPECT_EQ(loop.lastMessage.message, WM_USER + 1u);
    EXPECT_EQ(Win32_QueuedMessageCount(), 2u);
    RunAt(20);
    EXPECT_EQ(loop.lastMessage.message, WM_USER + 2u);
    EXPECT_EQ(Win32_QueuedMessageCount(), 1u);
}

// The loop's end hangs on the QuitRequested flag, not on WM_QUIT: the message is fetched like
// another one, its exit code 7 still in wParam, and the pass goes on.
TEST_F(LoopTest, AQuitMessageAloneDoesNotEndTheLoop) {
    PostQuitMessage(7);
    EXPECT_EQ(RunAt(10), Pass::Continue);
    EXPECT_EQ(loop.lastMessage.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(loop.lastMessage.wParam, 7u);
    QuitRequested = true;  // what the window's destruction sets
    EXPECT_EQ(RunAt(20), Pass::Quit);
}

TEST_F(LoopTest, InactiveWindowWaitsForAMessageFirst) {
    struct Case {
        // The answers WaitMessage gives in turn. FALSE makes the loop wait again; TRUE ends the
        // waiting and marks the window active.
        std::vector<BOOL> waits;
        int expectedWaits;
    };
    const Case cases[] = {{{TRUE}, 1}, {{FALSE, FALSE, TRUE}, 3}};
    for (const Case& c : cases) {
        WindowActive = false;
        hooks().waitCalls = 0;
        hooks().waitResults = c.waits;
        EXPECT_EQ(RunAt(10), Pass::Continue);
        EXPECT_EQ(hooks().waitCalls, c.expectedWaits);
        EXPECT_TRUE(WindowActive);
        // The wait comes before the pass's sleep.
        EXPECT_EQ(hooks().events.front(), "WaitMessage");
        // For one wait the index is 1, directly after the wait. For FALSE, FALSE, TRUE it is 5:
        // the three waits and two further entries come before it.
        EXPECT_EQ(hooks().events[static_cast<size_t>(2 * c.expectedWaits - 1)], "Sleep(15)");
    }
    // Active again: no more waiting.
    hooks().waitCalls = 0;
    // WindowActive was left TRUE by the last case, so this pass goes straight to its sleep.
    RunAt(20);
    EXPECT_EQ(hooks().waitCalls, 0);
}

// At 100 ms both gates would be open, yet the wait is the only event: the quit is noticed before
// the sleep, the tick and the drawing.
TEST_F(LoopTest, QuitDuringTheWaitEndsTheLoopAtOnce) {
    WindowActive = false;
    hooks().quitDuringWait = true;
    EXPECT_EQ(RunAt(100), Pass::Quit);
    EXPECT_EQ(hooks().events, std::vector<std::string>{"WaitMessage"});
}

// ---------------------------------------------------------------------------
// The state table
// ---------------------------------------------------------------------------

struct Transition {
    const char* name;
    int32_t from;
    int32_t answer;  // the screen's input, or what play sets
    // The hook events expected from the pass in their exact order, sleeps left out, as Events()
    // returns them.
    std::vector<std::string> events;
    // AppState after the pass. It can be a number that belongs to no screen: level select stores
    // an answer of 2 or -4 as it is and posts the quit.
    int32_t to;
    // The pass result and the quit message are separate outcomes. The title's quit gives
    // ReturnZero and posts; level select answering 10 also posts, but gives Continue.
    Pass pass;
    bool quitPosted;
    int cursor = 0;  // the change of ShowCursor's display counter: -1 hidden, +1 shown
};

// ShowCursor's display counter as it stands.
int CursorCounter() {
    // ShowCursor has no way to read its counter without changing it. It returns the value after
    // the change, so from 0 the first call gives 1, less 1 is 0, and the second call puts the
    // counter back to 0.
    const int counter = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return counter;
}

// Each row stands for one pass in which both the tick and the drawing are due. The same answer
// means different things to different screens: 10 quits from the title and the results, leads from
// the credits to the title, and makes level select post a quit while going on. Leaving a screen
// deletes it before the next is made, and leaving play for another screen shows the cursor again.
const std::vector<Transition> kTransitions = {
    {"title stays",
     StateTitle,
     0,
     {"UpdateTitle(0.05)", "TitleInput(0,0,0,0,0,0)", "DrawTitle"},
     0,
     Pass::Continue,
     false},
    {"title to level select",
     StateTitle,
     1,
     {"UpdateTitle(0.05)", "TitleInput(0,0,0,0,0,0)", "DrawTitle", "DeleteTitle", "MakeLevelSelect",
      "StopMusicChannel"},
     1,
     Pass::Continue,
     false},
    {"title to credits",
     StateTitle,
     100,
     {"UpdateTitle(0.05)", "TitleInput(0,0,0,0,0,0)", "DrawTitle", "DeleteTitle", "MakeCredits", "StopMusicChannel",
      "PlayMusic(Music/CodeVorlak.mp3,false)"},
     100,
     Pass::Continue,
     false},
    {"title quits",
     StateTitle,
     10,
     {"UpdateTitle(0.05)", "TitleInput(0,0,0,0,0,0)", "DrawTitle"},
     10,
     Pass::ReturnZero,
     true},
    {"level select to title",
     StateLevelSelect,
     0,
     {"UpdateLevelSelect(0.05)", "LevelSelectInput", "DrawLevelSelect", "DeleteLevelSelect", "MakeTitle",
      "StopMusicChannel"},
     0,
     Pass::Continue,
     false},
    {"level select stays",
     StateLevelSelect,
     1,
     {"UpdateLevelSelect(0.05)", "LevelSelectInput", "DrawLevelSelect"},
     1,
     Pass::Continue,
     false},
    {"level select chooses level 1",
     StateLevelSelect,
     3,
     {"UpdateLevelSelect(0.05)", "LevelSelectInput", "DrawLevelSelect", "StopMusicChannel", "DeleteLevelSelect"},
     StateLoading,
     Pass::Continue,
     false,
     -1},
    {"level select lost its input",
     StateLevelSelect,
     10,
     {"UpdateLevelSelect(0.05)", "LevelSelectInput", "DrawLevelSelect"},
     10,
     Pass::Continue,
     true},
    {"level select gives 2",
     StateLevelSelect,
     2,
     {"UpdateLevelSelect(0.05)", "LevelSelectInput", "DrawLevelSelect"},
     2,
     Pass::Continue,
     true},
    {"level select gives a negative value",
     StateLevelSelect,
     -4,
     {"UpdateLevelSelect(0.05)", "LevelSelectInput", "DrawLevelSelect"},
     -4,
     Pass::Continue,
     true},
    {"a value without a block runs level select",
     42,
     1,
     {"UpdateLevelSelect(0.05)", "LevelSelectInput", "DrawLevelSelect"},
     1,
     Pass::Continue,
     false},
    {"play goes on", StatePlaying, StatePlaying, {"PlayPass"}, 2, Pass::Continue, false},
    {"play back to level select",
     StatePlaying,
     StateLevelSelect,
     {"PlayPass", "ResetListener", "StopMusic", "MakeLevelSelect", "StopMusicChannel"},
     1,
     Pass::Continue,
     false,
     1},
    {"play 11 to level select",
     StatePlaying,
     StateBackToLevelSelect,
     {"PlayPass", "ResetListener", "StopMusic", "MakeLevelSelect", "StopMusicChannel"},
     1,
     Pass::Continue,
     false,
     1},
    {"play completed",
     StatePlaying,
     StateResults,
     {"PlayPass", "ResetListener", "StopMusic", "MakeResults(false,12.5)", "PlayOutcomeSound(false)"},
     12,
     Pass::Continue,
     false,
     1},
    {"play failed",
     StatePlaying,
     StateFailed,
     {"PlayPass", "ResetListener", "StopMusic", "MakeResults(true,12.5)", "PlayOutcomeSound(true)"},
     12,
     Pass::Continue,
     false,
     1},
    {"play quits", StatePlaying, StateQuit, {"PlayPass"}, 10, Pass::ReturnZero, true},
    {"results stay",
     StateResults,
     12,
     {"UpdateResults(0.05)", "ResultsInput", "DrawResults"},
     12,
     Pass::Continue,
     false},
    {"results to level select",
     StateResults,
     1,
     {"UpdateResults(0.05)", "ResultsInput", "DrawResults", "DeleteResults", "MakeLevelSelect"},
     1,
     Pass::Continue,
     false},
    {"results to credits",
     StateResults,
     100,
     {"UpdateResults(0.05)", "ResultsInput", "DrawResults", "DeleteResults", "MakeCredits", "StopMusicChannel",
      "PlayMusic(Music/CodeVorlak.mp3,false)"},
     100,
     Pass::Continue,
     false},
    {"results quit",
     StateResults,
     10,
     {"UpdateResults(0.05)", "ResultsInput", "DrawResults"},
     10,
     Pass::ReturnZero,
     true},
    {"credits stay", StateCredits, 100, {"UpdateCredits", "CreditsInput", "DrawCredits"}, 100, Pass::Continue, false},
    {"credits to title",
     StateCredits,
     10,
     {"UpdateCredits", "CreditsInput", "DrawCredits", "DeleteCredits", "MakeTitle", "StopMusicChannel"},
     0,
     Pass::Continue,
     false},
    {"credits give another value",
     StateCredits,
     0,
     {"UpdateCredits", "CreditsInput", "DrawCredits"},
     0,
     Pass::ReturnZero,
     true},
};

TEST_F(LoopTest, EveryTransitionOfTheStateTable) {
    for (const Transition& t : kTransitions) {
        SCOPED_TRACE(t.name);
        // SetUp() has already run once for the test, so each round closes the previous state
        // before it opens a new one. That keeps the calls paired, with the last TearDown() left to
        // the test framework.
        TearDown();
        SetUp();
        AppState = t.from;
        // Both are set for each row, though a row uses just one: screens return nextInput, while
        // play writes playSetsState into the state.
        hooks().nextInput = t.answer;
        hooks().playSetsState = t.answer;
        // The display counter outlives the rows, so only its change over the pass can be compared
        // with the table.
        const int cursor = CursorCounter();
        EXPECT_EQ(RunAt(1000), t.pass);  // a pass with a tick and a drawn frame
        EXPECT_EQ(Events(), t.events);
        EXPECT_EQ(AppState, t.to);
        EXPECT_EQ(QuitPosted(), t.quitPosted);
        EXPECT_EQ(CursorCounter() - cursor, t.cursor);
    }
}

TEST_F(LoopTest, ChoosingALevelSetsItsValuesAndTheWorld) {
    // The level number is the code less 2, so code 3 is level 1.
    for (int32_t code = StateFirstLevelCode; code <= StateLastLevelCode; ++code) {
        SCOPED_TRACE(code);
        TearDown();
        SetUp();
        AppState = StateLevelSelect;
        hooks().nextInput = code;
        // A leftover step, so that the 0 checked below proves the choice of a level starts loading
        // from the beginning.
        LoadStep = 33;
        RunAt(1000);
        EXPECT_EQ(AppState, StateLoading);
        EXPECT_EQ(CurrentLevel, code - 2);
        EXPECT_EQ(LevelCode, code);
        EXPECT_EQ(LoadStep, 0);
        // The built-in level values (no parameter file in this folder).
        EXPECT_EQ(state().CallsStartingWith("Renderer::SetFog("),
                  std::vector<std::string>{"Renderer::SetFog(true, 1, 50, 100, 0.1, 4286545791)"});
        EXPECT_EQ(state().CallsStartingWith("Scene::SetGravity("),
                  std::vector<std::string>{"Scene::SetGravity(0, -200, 0)"});
    }
}

// The parameter file follows the level number, but codes above 6 share the level and music files
// of level 4. Codes 2 and 10 lie just outside the range and must give null, which callers have to
// expect.
TEST_F(LoopTest, LevelCodesSelectTheirFiles) {
    struct Case {
        int32_t code;
        const char* params;
        const char* level;
        const char* music;
    };
    const Case cases[] = {
        {3, "Levels/Level1.ini", "Levels/Level1.bkl", "Music/Level1.mp3"},
        {4, "Levels/Level2.ini", "Levels/Level2.bkl", "Music/Level2.mp3"},
        {5, "Levels/Level3.ini", "Levels/Level3.bkl", "Music/Level3.mp3"},
        {6, "Levels/Level4.ini", "Levels/Level4.bkl", "Music/Level4.mp3"},
        {7, "Levels/Level5.ini", "Levels/Level4.bkl", "Music/Level4.mp3"},
        {9, "Levels/Level7.ini", "Levels/Level4.bkl", "Music/Level4.mp3"},
    };
    for (const Case& c : cases) {
        const LevelFileNames* f = LevelFilesOf(c.code);
        // Stops the test here, as the next lines read through the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->params, c.params);
        EXPECT_STREQ(f->level, c.level);
        EXPECT_STREQ(f->music, c.music);
    }
    EXPECT_EQ(LevelFilesOf(2), nullptr);
    EXPECT_EQ(LevelFilesOf(10), nullptr);
}

TEST_F(LoopTest, LoadingRunsOneStepPerDrawnFrame) {
    AppState = StateLoading;
    LevelCode = 6;
    LoadStep = 0;
    // 55 lies between the two gates: more than 50, not more than 60.
    RunAt(55);  // a tick but no drawn frame: nothing loads
    EXPECT_TRUE(Events().empty());
    RunAt(61);
    EXPECT_EQ(Events(), std::vector<std::string>{"LoadLevelStep(Levels/Level4.bkl,Music/Level4.mp3)"});
    EXPECT_EQ(AppState, StateLoading);
    EXPECT_EQ(LoadStep, 1);

    // Makes the next load step report that loading is finished. Only then does the loop switch to
    // play and apply the projection, in that same pass.
    hooks().loadResult = true;  // step 50 ran
    RunAt(200);
    EXPECT_EQ(AppState, StatePlaying);
    EXPECT_EQ(state().CallsStartingWith("Renderer::SetProjection("),
              std::vector<std::string>{"Renderer::SetProjection(1.5708, 2, 200)"});
}

// A level whose camera values give no projection plays with the built-in
// ones: the projection applied when loading ends is one that draws.
TEST_F(LoopTest, ALevelCameraThatGivesNoProjectionPlaysWithTheBuiltInOne) {
    // The first three texts each spoil one value and leave the others built in. The last joins a
    // field of view of 180 degrees with a near distance beyond the far one.
    const char* texts[] = {"[Camera]\nFOV=0\n", "[Camera]\nNear=0\n", "[Camera]\nFar=0\n",
                           "[Camera]\nFOV=180\nNear=50\nFar=10\n"};
    std::filesystem::create_directories(dir.path() + "/Levels");
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TearDown();
        SetUp();
        // The level parameters are global, and a text names only some of them. Without this reset
        // the values of one text would still be there for the next.
        LevelParams = LevelParamValues{};
        dir.Write("Levels/Level1.ini", text);
        AppState = StateLevelSelect;
        hooks().nextInput = StateFirstLevelCode;
        RunAt(1000);
        // Loading has to have begun, otherwise the second pass would test another state.
        ASSERT_EQ(AppState, StateLoading);
        hooks().loadResult = true;
        EXPECT_EQ(RunAt(2000), Pass::Continue);
        EXPECT_EQ(AppState, StatePlaying);
        // The recorded calls were cleared at the start of the second pass, so this is the
        // projection set as loading ends. 1.5708 is a quarter turn in radians.
        EXPECT_EQ(state().CallsStartingWith("Renderer::SetProjection("),
                  std::vector<std::string>{"Renderer::SetProjection(1.5708, 2, 200)"});
    }
    // Gives later tests the built-in values back, since the last text changed the global ones.
    LevelParams = LevelParamValues{};
}

// The state has already moved to play when the refusal ends the program, so the pass result, not
// AppState, tells that the run is over.
TEST_F(LoopTest, LoadingEndsTheProgramWhenTheProjectionIsRefused) {
    AppState = StateLoading;
    LevelCode = 3;
    hooks().loadResult = true;
    state().results["Renderer::SetProjection"] = 0;
    EXPECT_EQ(RunAt(100), Pass::ReturnZero);
    EXPECT_EQ(AppState, StatePlaying);
}

TEST_F(LoopTest, LoadingScreenShowsStepTextAndPercentage) {
    struct Case {
        uint32_t width, height;
        int32_t step;
        std::vector<std::string> texts;
    };
    // The percentages agree with step * 100 / 51 cut to a whole number: 25 gives 49.02 and so 49%,
    // 50 gives 98.04 and so 98%. The last step therefore never shows 100%.
    const Case cases[] = {
        {1024,
         768,
         0,
         {"FontSet::DrawTextBox(5, 5, 800, 100, \"step 0\", 0, colour ff7f7f7f)",
          "FontSet::DrawTextBox(954, 748, 80, 20, \"0%\", 0, colour ffff0000)"}},
        {1024,
         768,
         50,
         {"FontSet::DrawTextBox(5, 5, 800, 100, \"step 50\", 0, colour ff7f7f7f)",
          "FontSet::DrawTextBox(954, 748, 80, 20, \"98%\", 0, colour ffff0000)"}},
        {800,
         600,
         25,
         {"FontSet::DrawTextBox(3, 3, 625, 78, \"step 25\", 0, colour ff7f7f7f)",
          "FontSet::DrawTextBox(745, 584, 80, 20, \"49%\", 0, colour ffff0000)"}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        UserSettings.Width = c.width;
        UserSettings.Height = c.height;
        // The factors are 1/1024 and 1/768, the size the layout is written for. At 800x600 both
        // come to about 0.78125: x 5 becomes 3.9 and is cut to 3, 800 becomes 625, 100 becomes 78,
        // and 954, 748 becomes 745, 584. The 80 by 20 size of the percentage box is not scaled. No
        // settings are loaded here, so the factors must be set along with the size.
        UserSettings.sx = static_cast<float>(c.width) * 0.0009765625f;
        UserSettings.sy = static_cast<float>(c.height) * 0.0013020834f;
        AppState = StateLoading;
        LevelCode = 3;
        LoadStep = c.step;
        RunAt(100);
        EXPECT_EQ(state().CallsStartingWith("FontSet::DrawTextBox"), c.texts);
    }
}

TEST_F(LoopTest, ScreenFrameOrderAndFailures) {
    RunAt(100);
    const std::vector<std::string> frame = {"Renderer::Clear",        "Renderer::SetCamera",   "Renderer::BeginScene",
                                            "PrimitiveDrawer::Begin", "Renderer::SetLighting", "Renderer::SetDepthTest",
                                            "PrimitiveDrawer::End",   "Renderer::EndScene",    "Renderer::Present"};
    // Compares names without arguments; the indexed checks below rely on this order for their
    // positions. The fake title draws nothing through the renderer, so the list is purely the
    // frame around a screen.
    EXPECT_EQ(state().Names(), frame);
    EXPECT_EQ(state().calls[1], "Renderer::SetCamera(0 0 0, 0 0 1, 0 1 0)");
    EXPECT_EQ(state().calls[4], "Renderer::SetLighting(false)");
    EXPECT_EQ(state().calls[5], "Renderer::SetDepthTest(false)");

    struct Case {
        const char* op;
        // Whether the screen's draw hook still ran, and whether a quit message was posted. The two
        // do not go together: a refused camera posts the quit but draws the frame, while a refused
        // scene start skips the drawing and posts nothing.
        bool drawn;
        bool quit;
    };
    const Case cases[] = {
        {"Renderer::SetCamera", true, true},
        {"Renderer::BeginScene", false, false},
        {"Renderer::EndScene", true, true},
        {"Renderer::Present", true, false},  // its result is not acted on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        TearDown();
        SetUp();
        state().results[c.op] = 0;
        // None of these failures ends the loop by itself; at most a quit message is posted.
        EXPECT_EQ(RunAt(100), Pass::Continue);
        EXPECT_EQ(Events(),
                  c.drawn ? (std::vector<std::string>{"UpdateTitle(0.05)", "TitleInput(0,0,0,0,0,0)", "DrawTitle"})
                          : (std::vector<std::string>{"UpdateTitle(0.05)", "TitleInput(0,0,0,0,0,0)"}));
        EXPECT_EQ(QuitPosted(), c.quit);
    }
    TearDown();
    SetUp();
    // Replaced after SetUp(), which installs the fake hooks. A screen that reports failure from
    // its drawing leads to a posted quit too.
    GameHooks.DrawTitle = [] { return false; };
    RunAt(100);
    EXPECT_TRUE(QuitPosted());
}

// The first pass is too early for either gate, so play runs on it with dt 0. On the second, 60 ms
// later, dt is the fixed 0.05 and not the time passed; play can work that out from now and
// previousPass, both in seconds.
TEST_F(LoopTest, PlayGetsTheTimingOfThePass) {
    AppState = StatePlaying;
    RunAt(40);
    RunAt(100);
    ASSERT_EQ(hooks().playTimings.size(), 2u);
    const PlayPassTiming& first = hooks().playTimings[0];
    EXPECT_FLOAT_EQ(first.now, 0.04f);
    EXPECT_FLOAT_EQ(first.previousPass, 0.0f);
    EXPECT_FALSE(first.tick);
    EXPECT_FALSE(first.drawFrame);
    EXPECT_FLOAT_EQ(first.dt, 0.0f);
    const PlayPassTiming& second = hooks().playTimings[1];
    EXPECT_FLOAT_EQ(second.now, 0.1f);
    EXPECT_FLOAT_EQ(second.previousPass, 0.04f);
    EXPECT_TRUE(second.tick);
    EXPECT_TRUE(second.drawFrame);
    EXPECT_FLOAT_EQ(second.dt, 0.05f);
}

// The first pass stays in play and the second leaves it for the results, which is where the loop
// puts the timer back to 99999.
TEST_F(LoopTest, EndOfPlayResetsTheNeedBananasTimer) {
    AppState = StatePlaying;
    RunAt(100);
    EXPECT_FLOAT_EQ(loop.needBananasTimer, 5.0f);  // play's own value while it runs
    hooks().playSetsState = StateResults;
    RunAt(200);
    EXPECT_FLOAT_EQ(loop.needBananasTimer, 99999.0f);
}

// Unlike the "play quits" row of the state table, this end posts no quit message.
TEST_F(LoopTest, PlayThatCannotDrawReturnsZero) {
    AppState = StatePlaying;
    hooks().playResult = false;
    EXPECT_EQ(RunAt(100), Pass::ReturnZero);
    EXPECT_FALSE(QuitPosted());
}

TEST_F(LoopTest, CreditsUpdateOnEveryPassWithRealTime) {
    AppState = StateCredits;
    // Keeps the credits on screen. Another answer would leave them at the tick, and 0 would end
    // the program.
    hooks().nextInput = StateCredits;
    RunAt(20);
    RunAt(45);
    RunAt(100);
    EXPECT_EQ(hooks().creditUpdates.size(), 3u);
    // Each update gets the time since the previous pass: 20, 45 - 20 = 25 and 100 - 45 = 55 ms.
    // Only the pass at 100 is late enough for a tick, hence the single input call.
    EXPECT_FLOAT_EQ(hooks().creditUpdates[0], 0.02f);
    EXPECT_FLOAT_EQ(hooks().creditUpdates[1], 0.025f);
    EXPECT_FLOAT_EQ(hooks().creditUpdates[2], 0.055f);
    EXPECT_EQ(hooks().inputCalls, 1);  // input only on the tick
}

TEST_F(LoopTest, ScreensGetTheClientRectangleAndTheMouse) {
    // Creating a window of an unregistered class fails, so GameWindow is null until the real
    // window is made below. Tests without a window see an empty rectangle in the same event.
    GameWindow = CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GameWindow, nullptr);
    WNDCLASSEXA wc = GameWindowClass(nullptr);
    ASSERT_NE(RegisterGameWindowClass(wc), 0);
    ASSERT_NE(CreateGameWindow(nullptr, 640, 480), nullptr);
    // Clears what creating the window may have queued, so that the pass does not fetch one of
    // those messages.
    DrainQueue();
    WindowMouseX = 17;
    WindowMouseY = 23;
    RunAt(100);
    // Entry 0 is the title's update. The input call gets the mouse position first and then the
    // client rectangle as left, top, right, bottom.
    EXPECT_EQ(Events()[1], "TitleInput(17,23,0,0,640,480)");
}

// ---------------------------------------------------------------------------
// The whole entry function
// ---------------------------------------------------------------------------

class RunGameTest : public ::testing::Test {
protected:
    // No fake renderer is installed, because RunGame() has to load the back end itself. With the
    // clock moved only by sleeps of 15 ms, a tick takes four of them: 60 is the first multiple
    // above 50.
    void SetUp() override {
        ResetShellState();
        InstallFakeHooks();
        WindowActive = false;
        // Time passes only by sleeping.
        GameHooks.Sleep = [](DWORD ms) { hooks().clock += ms; };
    }
    // ShutDown() comes first, while the global state it works on is still in place;
    // ResetShellState() would wipe that. After a regular end GameHolder is null and the call is
    // skipped.
    void TearDown() override {
        if (GameHolder) ShutDown();  // what the early returns leave for the process's end
        ResetShellState();
        DrainQueue();
    }
    // Returns the log kept inside the library, which is not the state() of the test program. Call
    // it after the library has been copied into the folder. The handle is never freed here, so the
    // library stays loaded and the pointer stays usable after RunGame() has shut down. Null means
    // the export was not found.
    FakeBackEndState* Fixture() {
        HMODULE m = LoadLibraryA("QuorvelD3Dsw.dll");
        using StateFn = FakeBackEndState* (*)();
        auto fn = reinterpret_cast<StateFn>(GetProcAddress(m, "FixtureBackEndState"));
        return fn ? fn() : nullptr;
    }
    TempWorkDir dir;
};

TEST_F(RunGameTest, ClosingTheWindowShutsDownAndReturnsZero) {
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");
    FakeBackEndState* fixture = Fixture();
    ASSERT_NE(fixture, nullptr);
    hooks().onInput = [](int call) {
        // The message is posted rather than sent, so a later pass handles it. The input count of 3
        // shows that no further tick came before the loop ended.
        if (call == 3) PostMessageA(FindWindowA("Brakka", "Brakka"), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(RunGame(nullptr), 0);

    EXPECT_TRUE(QuitRequested);
    EXPECT_EQ(hooks().inputCalls, 3);
    EXPECT_EQ(FindWindowA("Brakka", "Brakka"), nullptr);
    // The class is gone: it can be registered again.
    WNDCLASSEXA wc = GameWindowClass(nullptr);
    // Registering a class name a second time fails, so success proves that the shut-down
    // unregistered it.
    EXPECT_NE(RegisterClassExA(&wc), 0);
    // Start-up made the save file, the shut-down took the back end down.
    EXPECT_EQ(dir.Read("BKVD.sav").size(), 44u);
    EXPECT_EQ(fixture->renderersAlive, 0);
    EXPECT_EQ(fixture->subObjectsAlive, 0);
    // Counted from the second event on, as the first one is MakeLevelObjects. The title's music is
    // stopped as part of start-up, after the title is made.
    const std::vector<std::string> expectStart = {"StartSound", "FillSoundNames", "ResetListener", "MakeTitle",
                                                  "StopMusicChannel"};
    EXPECT_EQ(std::vector<std::string>(hooks().events.begin() + 1, hooks().events.begin() + 6), expectStart)
        << "after MakeLevelObjects";
    EXPECT_EQ(hooks().events.back(), "DeleteScreensForShutDown");
}

// SIGTERM (a log-out, kill) and SIGINT (Ctrl+C) ask the game to quit as
// closing its window does: SDL turns them into its quit event, the window
// closes, and the loop takes the quit path with the whole shut-down in its
// order, returning 0.
TEST_F(RunGameTest, TerminationSignalsEndThroughTheShutDown) {
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");  // once: the library stays loaded
    FakeBackEndState* fixture = Fixture();
    ASSERT_NE(fixture, nullptr);
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        // Repeats the body of the fixture's SetUp() for each signal, since both runs share one
        // test.
        ResetShellState();
        InstallFakeHooks();
        WindowActive = false;
        GameHooks.Sleep = [](DWORD ms) { hooks().clock += ms; };
        // The library stays loaded between the two runs, so its log would otherwise still hold the
        // first run's calls.
        fixture->Reset();
        static int signalToRaise;
        // A static can be used in the lambda without a capture. It is assigned separately because
        // an initialiser would run only in the first round and leave SIGTERM in place for the
        // second.
        signalToRaise = sig;
        hooks().onInput = [](int call) {
            if (call == 3) std::raise(signalToRaise);
            // A signal that went unseen must not leave the loop running for ever.
            if (call == 40) PostMessageA(FindWindowA("Brakka", "Brakka"), WM_CLOSE, 0, 0);
        };
        EXPECT_EQ(RunGame(nullptr), 0);

        EXPECT_EQ(hooks().inputCalls, 3) << "the quit came on the pass after the signal";
        EXPECT_TRUE(QuitRequested);
        EXPECT_EQ(FindWindowA("Brakka", "Brakka"), nullptr);
        const std::vector<std::string> tail(hooks().events.end() - 2, hooks().events.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"ReleaseSounds", "DeleteScreensForShutDown"}));
        std::vector<std::string> shutDown;
        // The filter catches the renderer's own Destroy calls as well as the exported one. The
        // order matters: drawer, scene, font set and input go before the renderer that made them.
        for (const std::string& call : fixture->calls)
            if (call.find("Destroy") != std::string::npos) shutDown.push_back(call);
        EXPECT_EQ(shutDown, (std::vector<std::string>{"Renderer::DestroyDrawer()", "Renderer::DestroyScene()",
                                                      "Renderer::DestroyFontSet()", "Renderer::DestroyInput()",
                                                      "DestroyQuorvelRenderer()"}));
        EXPECT_EQ(fixture->renderersAlive, 0);
        EXPECT_EQ(GameHolder, nullptr);
        DrainQueue();
        // Takes the window layer down after the queue is emptied, so the next round starts it
        // afresh.
        Win32_Shutdown();
    }
}

// Quitting from the title leaves RunGame() by an early return: status 0, but the renderer and the
// window still exist. TearDown() then does the shut-down.
TEST_F(RunGameTest, TitleExitReturnsZeroWithoutShutDown) {
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");
    FakeBackEndState* fixture = Fixture();
    hooks().nextInput = StateQuit;
    EXPECT_EQ(RunGame(nullptr), 0);
    EXPECT_EQ(fixture->renderersAlive, 1);
    EXPECT_FALSE(fixture->Called("DestroyQuorvelRenderer"));
    EXPECT_NE(FindWindowA("Brakka", "Brakka"), nullptr);
}

// No library is copied into the folder. The absent save file shows that the back end is loaded
// before the save is opened, so this failure leaves nothing on disk.
TEST_F(RunGameTest, MissingBackEndEndsStartUp) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunGame(nullptr), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Quorvel - Error: Loading QuorvelD3D.dll Failed"),
              std::string::npos);
    EXPECT_FALSE(dir.Exists("BKVD.sav"));
}

// Every start-up failure names its cause on standard error and ends with
// status 1, never 0 as a success would.
TEST_F(RunGameTest, StartUpFailuresSayWhyAndEndWithAnErrorStatus) {
    struct Case {
        const char* name;
        const char* library;      // copied in as the back end; null: none
        const char* failingCall;  // the fixture's call that fails; null: none
        // What the failing call is made to return. Rows without a failing call do not use it.
        // Initialize appears with both -1 and 0, as each must stop start-up.
        long long result;
        // A part of the text expected on standard error, not the whole of it.
        const char* message;
    };
    const Case cases[] = {
        {"no back end", nullptr, nullptr, 0, "the back end could not be loaded"},
        {"no creation export", SHELL_FIXTURE_NO_CREATE, nullptr, 0, "has no \"CreateQuorvelRenderer\""},
        {"renderer refused", SHELL_FIXTURE_FULL, "Renderer::Initialize", -1, "Initialize gave -1"},
        {"renderer without a format", SHELL_FIXTURE_FULL, "Renderer::Initialize", 0, "Initialize gave 0"},
        {"font refused", SHELL_FIXTURE_FULL, "FontSet::CreateStyledFont", 0, "the font \"Verdana\" could not be made"},
        {"input refused", SHELL_FIXTURE_FULL, "InputDevice::Initialize", 0, "the input device could not start"},
        {"viewport refused", SHELL_FIXTURE_FULL, "Renderer::AddViewport", 0, "the viewport could not be set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir caseDir;  // a fresh folder: a loaded library file is never overwritten
        ResetShellState();
        InstallFakeHooks();
        GameHooks.Sleep = [](DWORD ms) { hooks().clock += ms; };
        if (c.library) caseDir.Copy(c.library, "QuorvelD3Dsw.so");
        FakeBackEndState* fixture = c.library ? Fixture() : nullptr;
        if (fixture) {
            // Reset before the failure is set, so that a row starts from a clean log and only its
            // own forced result.
            fixture->Reset();
            if (c.failingCall) fixture->results[c.failingCall] = c.result;
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunGame(nullptr), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Takes the forced failure away before ShutDown() makes its calls into the same library.
        if (fixture) fixture->results.clear();
        // Depending on how far start-up got, the back end may still be held; it must be released
        // before the next row starts.
        if (GameHolder) ShutDown();
        DrainQueue();
        Win32_Shutdown();
    }
}

TEST_F(RunGameTest, ForeignSaveFileStopsWithAnErrorAndStaysAsItWas) {
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");
    // 10 characters and 34 bytes make 44, the size of a real save file, so the length alone cannot
    // give it away and the contents have to be checked.
    const std::string foreign = "NOTASAVE!!" + std::string(34, '\x07');
    dir.Write("BKVD.sav", foreign);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunGame(nullptr), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("BKVD.sav"), std::string::npos);
    EXPECT_EQ(dir.Read("BKVD.sav"), foreign);
    EXPECT_TRUE(hooks().events.size() >= 1u);
    // The title is never made, so the program stops before the first screen. The folder still
    // holds the player's file byte for byte.
    EXPECT_EQ(std::count(hooks().events.begin(), hooks().events.end(), "MakeTitle"), 0);
}

TEST_F(RunGameTest, SettingsSizeTheWindowAndTheBackEnd) {
    dir.Copy(SHELL_FIXTURE_FULL, "QuorvelD3Dsw.so");
    dir.Write("Brakka.ini", "[Resolution]\nWidth=800\nHeight=600\nMultisample=4\n[Settings]\nWindowed=0\n");
    FakeBackEndState* fixture = Fixture();
    // The window is closed only once its client area has the size from the settings file. The
    // single input call checked at the end shows that this was so at the first tick.
    hooks().onInput = [](int) {
        RECT r{};
        GetClientRect(FindWindowA("Brakka", nullptr), &r);
        if (r.right == 800 && r.bottom == 600) PostMessageA(FindWindowA("Brakka", nullptr), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(RunGame(nullptr), 0);
    // Width, height and, as the last argument, the multisample count arrive from the settings
    // file.
    EXPECT_EQ(fixture->CallsStartingWith("Renderer::Initialize"),
              std::vector<std::string>{"Renderer::Initialize(\"Brakka\", 800, 600, 64, true, false, 0, 4)"});
    EXPECT_EQ(hooks().inputCalls, 1);
}

}  // namespace
