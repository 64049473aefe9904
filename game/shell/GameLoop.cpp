/*
 * Takes the program from start-up to exit. RunGame readies settings, window, graphics, save file
 * and sound, then Run repeats RunPass until a pass asks to end. Each pass reads the clock once,
 * sets the tick and drawFrame gates from it and runs the block that AppState selects. The screen
 * blocks let input overwrite AppState and then act on the new value, deleting the old screen and
 * making the next, so the following pass already dispatches to the new state. GameHooks must be
 * filled before RunGame, because start-up already calls through it.
 */
#include "game/shell/GameLoop.h"

#include <cstdio>

#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/save/SaveFile.h"
#include "game/shell/RendererLoader.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

ShellHooks GameHooks = {};

namespace {

// Both gates compare with a strict "greater than": a pass exactly 50 ms after the last tick does
// not tick, one at 51 ms does. With passes 16 ms apart, the tick falls on the fourth, at 64 ms.
constexpr uint64_t kTickMs = 50;   // a logic tick after more than this
constexpr uint64_t kFrameMs = 60;  // a drawn frame after more than this
constexpr float kLogicStep = 0.05f;
constexpr float kNoNeedBananas = 99999.0f;

// Indexed by the level code less StateFirstLevelCode, so the order of the rows matters: code 3
// takes the first row and code 9 the seventh, Level7.ini with Level4.bkl. The table needs one row
// for each code in the range that LevelFilesOf accepts.
const LevelFileNames kLevelFiles[] = {
    {"Levels/Level1.ini", "Levels/Level1.bkl", "Music/Level1.mp3"},
    {"Levels/Level2.ini", "Levels/Level2.bkl", "Music/Level2.mp3"},
    {"Levels/Level3.ini", "Levels/Level3.bkl", "Music/Level3.mp3"},
    {"Levels/Level4.ini", "Levels/Level4.bkl", "Music/Level4.mp3"},
    {"Levels/Level5.ini", "Levels/Level4.bkl", "Music/Level4.mp3"},
    {"Levels/Level6.ini", "Levels/Level4.bkl", "Music/Level4.mp3"},
    {"Levels/Level7.ini", "Levels/Level4.bkl", "Music/Level4.mp3"},
};

void PostQuit() {
    // This only queues the quit message. The code after a call to PostQuit still runs, and the
    // loop ends once QuitRequested is seen or a block returns ReturnZero.
    PostQuitMessage(0);
}

struct ClientArea {
    int left, top, width, height;
};
ClientArea Client() {
    // Zeroed first, so that a call that fails without writing gives an empty area instead of stray
    // values.
    RECT r{0, 0, 0, 0};
    GetClientRect(GameWindow, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The screen frame: a fixed camera, flat 2D drawing of one screen.
void ScreenFrame(bool (*draw)()) {
    if (!GameRenderer->SetCamera(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.0f, 1.0f, 0.0f})) PostQuit();
    // A scene that cannot begin drops this frame without quitting, and the next drawn pass tries
    // again. EndScene is skipped too, since no scene was opened.
    if (!GameRenderer->BeginScene()) return;
    GameDrawer->Begin();
    GameRenderer->SetLighting(false);
    GameRenderer->SetDepthTest(false);
    // A failed draw posts quit but still falls through to End and EndScene, which keeps the begin
    // and end calls paired.
    if (!draw()) PostQuit();
    GameDrawer->End();
    if (!GameRenderer->EndScene()) PostQuit();
}

// From the title or the results screen to the credits: the old screen goes,
// the credits screen is made and the credits music starts.
void GoToCredits(void (*deleteScreen)()) {
    deleteScreen();
    AppState = StateCredits;
    GameHooks.MakeCredits();
    // Stopping comes before PlayMusic; the other way round, the stop could silence the credits
    // music just started.
    GameHooks.StopMusicChannel();
    GameHooks.PlayMusic(kCreditsMusic, false);
}

MillisecondCounter& Clock() {
    // Made on the first call, so it is ready however early another static object asks for the
    // time. The constant below forces that call during static initialization, which puts zero at
    // program start and not at the loop's first reading.
    static MillisecondCounter clock{timeGetTime(), 0};
    return clock;
}
// Program start: the first reading is taken while static objects are made.
const bool kClockStarted = (Clock(), true);

}  // namespace

const LevelFileNames* LevelFilesOf(int32_t levelCode) {
    // The null result doubles as a test: LevelSelectBlock uses it to tell a chosen level from any
    // other input result.
    if (levelCode < StateFirstLevelCode || levelCode > StateLastLevelCode) return nullptr;
    return &kLevelFiles[levelCode - StateFirstLevelCode];
}

uint64_t MillisecondsSinceStart() {
    return Clock().Advance(timeGetTime());
}

void FrameLoop::StartTimers() {
    // One reading serves both gates, so the first tick comes more than 50 ms and the first drawn
    // frame more than 60 ms after this call.
    lastTick = lastFrame = GameHooks.Clock();
    dt = 0.0f;
    needBananasTimer = kNoNeedBananas;
}

FrameLoop::Pass FrameLoop::RunPass() {
    // After a deactivation, block until some message arrives; it marks the
    // window active again.
    while (!WindowActive) {
        // WaitMessage leaves the message in the queue; the PeekMessageA at the end of this same
        // pass takes it out. Any message counts here, not just an activation.
        WindowActive = GameHooks.WaitMessage() != FALSE;
        if (QuitRequested) return Pass::Quit;
        if (!WindowActive) GameHooks.Sleep(15);  // a failing wait must not spin
    }

    GameHooks.Sleep(15);
    // Read once, after the sleep, so that both gates and the state's block work from the same
    // time.
    now = GameHooks.Clock();

    tick = now - lastTick > kTickMs;
    if (tick) {
        dt = kLogicStep;
        // Set to now, not advanced by 50, so lost time is dropped and not caught up: a stall of
        // 400 ms still gives a single tick of 0.05 s. Since dt keeps its value between ticks, code
        // must test tick and not dt.
        lastTick = now;
    }
    drawFrame = now - lastFrame > kFrameMs;
    if (drawFrame) {
        lastFrame = now;
        GameRenderer->Clear(true, true, true, 0);
    }

    Pass result;
    switch (AppState) {
        case StateTitle:
            result = TitleBlock();
            break;
        case StatePlaying:
            result = PlayBlock();
            break;
        case StateResults:
            result = ResultsBlock();
            break;
        case StateLoading:
            result = LoadingBlock();
            break;
        case StateCredits:
            result = CreditsBlock();
            break;
        // Codes without a block of their own land here as well, not just level select.
        default:
            result = LevelSelectBlock();
            break;
    }
    // An ending pass leaves at once, without presenting or reading the queue.
    if (result != Pass::Continue) return result;

    // Must follow the block: PlayBlock and CreditsBlock still need the time of the pass before.
    previousPass = now;
    if (drawFrame) GameRenderer->Present();

    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Kept because QuitPath returns the wParam of the last message as the exit status.
        lastMessage = msg;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return QuitRequested ? Pass::Quit : Pass::Continue;
}

int FrameLoop::Run() {
    for (;;) {
        switch (RunPass()) {
            case Pass::Continue:
                break;
            case Pass::Quit:
                return QuitPath();
            case Pass::ReturnZero:
                return 0;
        }
    }
}

int FrameLoop::QuitPath() {
    ShutDown();
    UnregisterClassA(kWindowClassName, GameInstance);
    return static_cast<int>(lastMessage.wParam);
}

FrameLoop::Pass FrameLoop::TitleBlock() {
    if (tick) {
        GameHooks.UpdateTitle(dt);
        const ClientArea c = Client();
        // Input results are state values themselves. On a pass without a tick AppState is still
        // StateTitle, so the switch below changes nothing.
        AppState = GameHooks.TitleInput(WindowMouseX, WindowMouseY, c.left, c.top, c.width, c.height);
    }
    // Drawn before the switch, which may delete the screen that DrawTitle needs.
    if (drawFrame) ScreenFrame(GameHooks.DrawTitle);
    switch (AppState) {
        case StateTitle:
            return Pass::Continue;
        case StateLevelSelect:
            GameHooks.DeleteTitle();
            AppState = StateLevelSelect;
            GameHooks.MakeLevelSelect();
            GameHooks.StopMusicChannel();
            return Pass::Continue;
        case StateCredits:
            GoToCredits(GameHooks.DeleteTitle);
            return Pass::Continue;
        default:
            PostQuit();
            return Pass::ReturnZero;
    }
}

FrameLoop::Pass FrameLoop::LevelSelectBlock() {
    if (tick) {
        GameHooks.UpdateLevelSelect(dt);
        const ClientArea c = Client();
        AppState = GameHooks.LevelSelectInput(WindowMouseX, WindowMouseY, c.left, c.top, c.width, c.height);
    }
    if (drawFrame) ScreenFrame(GameHooks.DrawLevelSelect);

    if (AppState == StateTitle) {
        AppState = StateTitle;
        GameHooks.DeleteLevelSelect();
        GameHooks.MakeTitle();
        GameHooks.StopMusicChannel();
    } else if (AppState == StateLevelSelect) {
        // stays
    } else if (const LevelFileNames* files = LevelFilesOf(AppState)) {
        // Copied because AppState is overwritten below, while LoadingBlock still needs the code
        // through LevelCode. CurrentLevel counts from 1: code 3 gives 1, code 9 gives 7.
        const int32_t code = AppState;
        CurrentLevel = code - 2;
        // Must come before the fog and gravity calls, which take their values from LevelParams.
        ReadLevelParams(files->params);
        LevelCode = code;
        GameHooks.StopMusicChannel();
        const CameraParams& cam = LevelParams.Camera;
        GameRenderer->SetFog(cam.Fog != 0, 1, cam.FogNear, cam.FogFar, cam.FogDensity, cam.FogColor);
        GameScene->SetGravity(0.0f, LevelParams.World.Gravity, 0.0f);
        // Win32 keeps a display count for the cursor, so this one hide is matched by one
        // ShowCursor(TRUE) on each way from play to another screen.
        ShowCursor(FALSE);
        GameHooks.DeleteLevelSelect();
        AppState = StateLoading;
        LoadStep = 0;
    } else {
        // A screen that lost its input keeps giving 10: the block runs again and
        // posts again until the quit message is handled.
        PostQuit();
    }
    return Pass::Continue;
}

FrameLoop::Pass FrameLoop::LoadingBlock() {
    // Loading advances on drawn passes only: each draws the text and percentage of the current
    // step, then calls LoadLevelStep once.
    if (!drawFrame) return Pass::Continue;
    const float sx = UserSettings.sx;
    const float sy = UserSettings.sy;
    if (!GameRenderer->SetCamera(Vec3{0.0f, 0.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}, Vec3{0.0f, 1.0f, 0.0f})) PostQuit();
    if (GameRenderer->BeginScene()) {
        GameDrawer->Begin();
        GameRenderer->SetLighting(false);
        GameRenderer->SetDepthTest(false);
        GameFontSet->Color = 0xFF7F7F7F;
        GameFontSet->DrawTextBox(static_cast<int>(sx * 5.0f), static_cast<int>(sy * 5.0f),
                                 static_cast<int>(sx * 800.0f), static_cast<int>(sy * 100.0f),
                                 GameHooks.LoadStepText(LoadStep), 0);
        GameDrawer->End();
        char percent[16];
        // Whole-number division rounds down: step 25 gives 2500 / 51 = 49, and step 51 gives 100.
        std::snprintf(percent, sizeof percent, "%u%c", static_cast<uint32_t>(LoadStep) * 100u / 51u, '%');
        GameFontSet->Color = 0xFFFF0000;
        GameFontSet->DrawTextBox(static_cast<int>(static_cast<float>(UserSettings.Width) - sx * 70.0f),
                                 static_cast<int>(static_cast<float>(UserSettings.Height) - sy * 20.0f), 80, 20,
                                 percent, 0);
        if (!GameRenderer->EndScene()) PostQuit();
    }
    const LevelFileNames* files = LevelFilesOf(LevelCode);
    // Until LoadLevelStep returns true the state stays StateLoading. The level's own projection is
    // set only then.
    if (files && GameHooks.LoadLevelStep(files->level, files->music)) {
        AppState = StatePlaying;
        const CameraParams& cam = LevelParams.Camera;
        if (!GameRenderer->SetProjection(cam.FOV, cam.Near, cam.Far)) return Pass::ReturnZero;
    }
    return Pass::Continue;
}

FrameLoop::Pass FrameLoop::PlayBlock() {
    PlayPassTiming timing;
    // Seconds for the play pass. Going through double keeps the milliseconds exact until the final
    // rounding to float.
    timing.now = static_cast<float>(static_cast<double>(now) * 0.001);
    timing.previousPass = static_cast<float>(static_cast<double>(previousPass) * 0.001);
    timing.dt = dt;
    timing.tick = tick;
    timing.drawFrame = drawFrame;
    if (!GameHooks.PlayPass(timing, needBananasTimer)) return Pass::ReturnZero;

    switch (AppState) {
        case StatePlaying:
            return Pass::Continue;
        case StateLevelSelect:
        // Both codes leave play the same way and are folded into StateLevelSelect.
        case StateBackToLevelSelect:
            GameHooks.ResetListener();
            needBananasTimer = kNoNeedBananas;
            GameHooks.StopMusic();
            ShowCursor(TRUE);
            AppState = StateLevelSelect;
            GameHooks.MakeLevelSelect();
            GameHooks.StopMusicChannel();
            return Pass::Continue;
        case StateResults:
        case StateFailed: {
            // Read before AppState is overwritten: won and lost games both go to StateResults, and
            // only this flag still tells them apart.
            const bool failed = AppState == StateFailed;
            GameHooks.ResetListener();
            needBananasTimer = kNoNeedBananas;
            GameHooks.StopMusic();
            ShowCursor(TRUE);
            AppState = StateResults;
            GameHooks.MakeResults(failed, GameHooks.PlayTime());
            GameHooks.PlayOutcomeSound(failed);
            return Pass::Continue;
        }
        default:
            PostQuit();
            return Pass::ReturnZero;
    }
}

FrameLoop::Pass FrameLoop::ResultsBlock() {
    if (tick) {
        GameHooks.UpdateResults(dt);
        AppState = GameHooks.ResultsInput();
    }
    if (drawFrame) ScreenFrame(GameHooks.DrawResults);
    switch (AppState) {
        case StateLevelSelect:
            AppState = StateLevelSelect;
            GameHooks.DeleteResults();
            GameHooks.MakeLevelSelect();
            return Pass::Continue;
        case StateResults:
            return Pass::Continue;
        case StateCredits:
            GoToCredits(GameHooks.DeleteResults);
            return Pass::Continue;
        default:
            PostQuit();
            return Pass::ReturnZero;
    }
}

FrameLoop::Pass FrameLoop::CreditsBlock() {
    // Runs on every pass with the real elapsed time, not the fixed step. The subtraction is done
    // in whole milliseconds first, so a 16 ms gap gives 0.016 however long the program has run.
    GameHooks.UpdateCredits(static_cast<float>(static_cast<double>(now - previousPass) * 0.001));
    if (tick) AppState = GameHooks.CreditsInput();
    if (drawFrame) ScreenFrame(GameHooks.DrawCredits);
    switch (AppState) {
        // Here the quit result leads back to the title and does not end the program.
        case StateQuit:
            AppState = StateTitle;
            GameHooks.DeleteCredits();
            GameHooks.MakeTitle();
            GameHooks.StopMusicChannel();
            return Pass::Continue;
        case StateCredits:
            return Pass::Continue;
        default:
            PostQuit();
            return Pass::ReturnZero;
    }
}

int RunGame(HINSTANCE instance) {
    GameInstance = instance;
    const WNDCLASSEXA windowClass = GameWindowClass(instance);
    // Comes before the window is made, because its size is taken from UserSettings.
    ReadSettings(kSettingsFile);
    // A start-up that cannot go on says why on standard error and ends with an
    // error status (StartGraphics names its own failures).
    if (!RegisterGameWindowClass(windowClass)) {
        std::fprintf(stderr, "Brakka: the window class \"%s\" could not be registered\n", kWindowClassName);
        return 1;
    }
    if (!CreateGameWindow(instance, UserSettings.Width, UserSettings.Height)) {
        std::fprintf(stderr, "Brakka: the game's window could not be made\n");
        return 1;
    }
    if (!RendererLoader::CreateHolder(&GameHolder)) {
        std::fprintf(stderr, "Brakka: out of memory at start-up\n");
        return 1;
    }
    if (!StartGraphics(UserSettings.Width, UserSettings.Height, UserSettings.Windowed)) return 1;

    FrameLoop loop;
    loop.previousPass = GameHooks.Clock();
    // A save file that is not ours is never overwritten: stop with an error
    // status (LoadSaveFile has named the file).
    if (!LoadSaveFile(kSaveFile)) return 1;

    GameHooks.StartSound();
    GameHooks.FillSoundNames();
    GameHooks.ResetListener();
    GameHooks.MakeTitle();
    GameHooks.StopMusicChannel();
    // Started last, so that the time spent on start-up does not count towards the first tick.
    loop.StartTimers();
    // A quit requested during start-up ends here without running a pass.
    if (QuitRequested) return loop.QuitPath();
    return loop.Run();
}
