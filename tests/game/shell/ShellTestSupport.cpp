#include "ShellTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <win32_sdl.h>
#include <windows.h>

#include "game/config/Settings.h"
#include "game/play/PlayState.h"
#include "game/save/SaveFile.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/brakka-shell-XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = fs::current_path().string();
    // The working directory belongs to the whole process, so objects of this class must be
    // destroyed in the reverse order of their creation.
    fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
    // Leaves the directory before deleting it. The error code keeps a failed removal from throwing
    // out of the destructor.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void TempWorkDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Use Exists to
// tell them apart.
std::string TempWorkDir::Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempWorkDir::Exists(const std::string& name) const {
    return fs::exists(path_ + "/" + name);
}

// The working directory is already the scratch one, so a relative source path would be looked up
// there. An existing target is replaced, and a failed copy throws.
void TempWorkDir::Copy(const std::string& from, const std::string& name) const {
    fs::copy_file(from, path_ + "/" + name, fs::copy_options::overwrite_existing);
}

HookLog& hooks() {
    static HookLog log;
    return log;
}

void HookLog::Event(const std::string& e) {
    events.push_back(e);
    // The local list gets the bare name and the mirror gets it with a prefix, so MakeTitle is
    // logged there as hook:MakeTitle.
    if (mirror) mirror->Record("hook:" + e);
}

namespace {

void Ev(const std::string& e) {
    hooks().Event(e);
}
int32_t Input() {
    HookLog& h = hooks();
    // Counted before the callback, so the first call is number 1. The callback runs before
    // nextInput is read and can therefore choose the answer to this very call.
    const int call = ++h.inputCalls;
    if (h.onInput) h.onInput(call);
    return h.nextInput;
}

}  // namespace

void InstallFakeHooks() {
    // Drops earlier events, counters, planned answers and the mirror, so a test has to set its own
    // values after this call. The hooks look the log up when they run, so later changes to it
    // still take effect.
    hooks() = HookLog();
    ShellHooks& g = GameHooks;
    g.Clock = [] { return hooks().clock; };
    // Does not wait and does not move the clock. It writes straight to the event list, so sleeps
    // do not show up in a mirrored log.
    g.Sleep = [](DWORD ms) { hooks().events.push_back("Sleep(" + std::to_string(ms) + ")"); };
    g.WaitMessage = []() -> BOOL {
        HookLog& h = hooks();
        // Planned results are used up in order, and TRUE is returned after that. With one FALSE
        // planned, the first call gives FALSE and the second gives TRUE.
        const size_t i = static_cast<size_t>(h.waitCalls++);
        h.events.push_back("WaitMessage");
        if (h.quitDuringWait) QuitRequested = true;
        return i < h.waitResults.size() ? h.waitResults[i] : TRUE;
    };
    g.MakeTitle = [] { Ev("MakeTitle"); };
    g.DeleteTitle = [] { Ev("DeleteTitle"); };
    g.UpdateTitle = [](float dt) { Ev("UpdateTitle(" + Arg(dt) + ")"); };
    g.TitleInput = [](uint32_t x, uint32_t y, int l, int t, int w, int h) {
        Ev("TitleInput(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(l) + "," +
           std::to_string(t) + "," + std::to_string(w) + "," + std::to_string(h) + ")");
        return Input();
    };
    g.DrawTitle = [] {
        Ev("DrawTitle");
        return true;
    };
    g.MakeLevelSelect = [] { Ev("MakeLevelSelect"); };
    g.DeleteLevelSelect = [] { Ev("DeleteLevelSelect"); };
    g.UpdateLevelSelect = [](float dt) { Ev("UpdateLevelSelect(" + Arg(dt) + ")"); };
    g.LevelSelectInput = [](uint32_t, uint32_t, int, int, int, int) {
        Ev("LevelSelectInput");
        return Input();
    };
    g.DrawLevelSelect = [] {
        Ev("DrawLevelSelect");
        return true;
    };
    g.MakeResults = [](bool failed, float t) { Ev("MakeResults(" + Arg(failed) + "," + Arg(t) + ")"); };
    g.DeleteResults = [] { Ev("DeleteResults"); };
    g.UpdateResults = [](float dt) { Ev("UpdateResults(" + Arg(dt) + ")"); };
    g.ResultsInput = [] {
        Ev("ResultsInput");
        return Input();
    };
    g.DrawResults = [] {
        Ev("DrawResults");
        return true;
    };
    g.MakeCredits = [] { Ev("MakeCredits"); };
    g.DeleteCredits = [] { Ev("DeleteCredits"); };
    g.UpdateCredits = [](float elapsed) {
        // The elapsed times are kept as numbers in their own list, so tests can compare them
        // without parsing event text.
        hooks().creditUpdates.push_back(elapsed);
        Ev("UpdateCredits");
    };
    g.CreditsInput = [] {
        Ev("CreditsInput");
        return Input();
    };
    g.DrawCredits = [] {
        Ev("DrawCredits");
        return true;
    };
    g.DeleteScreensForShutDown = [] { Ev("DeleteScreensForShutDown"); };
    g.LoadLevelStep = [](const char* level, const char* music) {
        Ev(std::string("LoadLevelStep(") + level + "," + music + ")");
        // Moves on at each call, whatever loadResult is, so a test can follow the progress of the
        // load by this counter.
        ++LoadStep;
        return hooks().loadResult;
    };
    g.LoadStepText = [](int32_t step) {
        // Static so that the returned pointer outlives the call. The next call overwrites the
        // text.
        static std::string text;
        text = "step " + std::to_string(step);
        return text.c_str();
    };
    g.PlayPass = [](const PlayPassTiming& timing, float& needBananas) {
        HookLog& h = hooks();
        h.playTimings.push_back(timing);
        Ev("PlayPass");
        needBananas = 5.0f;  // play counts the timer down; the loop must reset it when play ends
        // Set on each pass, so a test that wants play to go on must put the play state in
        // playSetsState.
        AppState = h.playSetsState;
        return h.playResult;
    };
    g.PlayTime = [] { return hooks().playTime; };
    g.MakeLevelObjects = [](Renderer*) { Ev("MakeLevelObjects"); };
    g.ReloadLevelOne = [] { Ev("ReloadLevelOne"); };
    g.StartSound = [] { Ev("StartSound"); };
    g.FillSoundNames = [] { Ev("FillSoundNames"); };
    g.ResetListener = [] { Ev("ResetListener"); };
    g.StopMusicChannel = [] { Ev("StopMusicChannel"); };
    g.StopMusic = [] { Ev("StopMusic"); };
    g.PlayMusic = [](const char* path, bool loop) { Ev(std::string("PlayMusic(") + path + "," + Arg(loop) + ")"); };
    g.PlayOutcomeSound = [](bool failed) { Ev("PlayOutcomeSound(" + Arg(failed) + ")"); };
    g.ReleaseSounds = [] { Ev("ReleaseSounds"); };
}

// Nulls the global pointers without freeing anything, so a renderer or holder still in use must be
// released first. The hook log is left alone, and the state reset at the end is the test
// program's, not that of a loaded library.
void ResetShellState() {
    Win32_Shutdown();  // windows, queue and classes of earlier tests
    AppState = StateTitle;
    QuitRequested = false;
    WindowActive = true;
    WindowMouseX = WindowMouseY = 0;
    CurrentLevel = LevelCode = LoadStep = 0;
    for (uint8_t& c : LevelCompleted) c = 0;
    GameWindow = nullptr;
    GameInstance = nullptr;
    GameHolder = nullptr;
    GameRenderer = nullptr;
    GameDrawer = nullptr;
    GameScene = nullptr;
    GameFontSet = nullptr;
    GameInput = nullptr;
    UserSettings = UserSettingsRecord();
    SaveRecord = DefaultSaveRecord();
    state().Reset();
}

void UseFakeRenderer() {
    auto* renderer = new LoggingRenderer();
    renderer->CreateDrawer();
    renderer->CreateScene();
    renderer->CreateFontSet();
    renderer->CreateInput();
    GameRenderer = renderer;
    GameDrawer = renderer->DrawerObject;
    GameScene = renderer->SceneObject;
    GameFontSet = renderer->FontSetObject;
    GameInput = renderer->InputObject;
    // Forgets the four creation calls above, so a test finds only the calls made by the code it
    // runs.
    state().calls.clear();
}

void ReleaseFakeRenderer() {
    // Lets a clean-up call this whether or not a fake was set up. The parts are destroyed through
    // the renderer, so they have to go before it is deleted.
    if (!GameRenderer) return;
    GameRenderer->DestroyDrawer();
    GameRenderer->DestroyScene();
    GameRenderer->DestroyFontSet();
    GameRenderer->DestroyInput();
    delete GameRenderer;
    GameRenderer = nullptr;
    GameDrawer = nullptr;
    GameScene = nullptr;
    GameFontSet = nullptr;
    GameInput = nullptr;
}
