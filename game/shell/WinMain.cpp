// The program's entry function, and the table that connects the frame loop
// to the screens, the level loading, the play pass and the sound layer.
#include <new>

#include <windows.h>

#include "game/audio/SoundLayer.h"
#include "game/level/LevelLoading.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/ChaseCamera.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/LevelSelectScreen.h"
#include "game/screens/ResultsScreen.h"
#include "game/screens/TitleScreen.h"
#include "game/shell/GameLoop.h"
#include "game/shell/LevelReload.h"
#include "game/shell/ShellState.h"

namespace {

// The channels of the two outcome sounds of a finished level.
FMOD::Channel* CompleteChannel = nullptr;
FMOD::Channel* FailedChannel = nullptr;

// Both ends are inclusive, so (1, 8) releases eight slots. Does nothing without a drawer, which
// exists only between StartGraphics and ShutDown.
void ReleaseSlots(int first, int last) {
    if (!GameDrawer) return;
    for (int slot = first; slot <= last; ++slot) GameDrawer->ReleaseTexture(slot);
}

// The title functions give the hook table plain function pointers to a screen held in
// CurrentTitleScreen. Making one overwrites that pointer without deleting what it held, so
// DeleteTitle must come first. Update, input and draw use the pointer unchecked and are valid only
// between make and delete. The other three screens follow the same pattern.
void MakeTitle() {
    CurrentTitleScreen = new TitleScreen();
}
void DeleteTitle() {
    delete CurrentTitleScreen;
    // Null marks the screen as absent; DeleteScreensForShutDown tests for it, and a second delete
    // then does nothing.
    CurrentTitleScreen = nullptr;
}
void UpdateTitle(float dt) {
    CurrentTitleScreen->Update(dt);
}
int32_t TitleInput(uint32_t x, uint32_t y, int left, int top, int width, int height) {
    return CurrentTitleScreen->HandleInput(x, y, left, top, width, height);
}
bool DrawTitle() {
    return CurrentTitleScreen->Draw();
}

void MakeLevelSelect() {
    CurrentLevelSelectScreen = new LevelSelectScreen();
}
void DeleteLevelSelect() {
    delete CurrentLevelSelectScreen;
    CurrentLevelSelectScreen = nullptr;
}
void UpdateLevelSelect(float dt) {
    CurrentLevelSelectScreen->Update(dt);
}
int32_t LevelSelectInput(uint32_t x, uint32_t y, int left, int top, int width, int height) {
    return CurrentLevelSelectScreen->HandleInput(x, y, left, top, width, height);
}
bool DrawLevelSelect() {
    return CurrentLevelSelectScreen->Draw();
}

// The outcome and the play time are handed over here, at construction; the later hooks for this
// screen pass neither again.
void MakeResults(bool failed, float playTime) {
    CurrentResultsScreen = new ResultsScreen(failed, playTime);
}
void DeleteResults() {
    delete CurrentResultsScreen;
    CurrentResultsScreen = nullptr;
}
void UpdateResults(float dt) {
    CurrentResultsScreen->Update(dt);
}
int32_t ResultsInput() {
    return CurrentResultsScreen->HandleInput();
}
bool DrawResults() {
    return CurrentResultsScreen->Draw();
}

void MakeCredits() {
    CurrentCreditsScreen = new CreditsScreen();
}
void DeleteCredits() {
    delete CurrentCreditsScreen;
    CurrentCreditsScreen = nullptr;
}
void UpdateCredits(float elapsed) {
    CurrentCreditsScreen->Update(elapsed);
}
int32_t CreditsInput() {
    return CurrentCreditsScreen->HandleInput();
}
bool DrawCredits() {
    return CurrentCreditsScreen->Draw();
}

// Deletes whichever screen is still there at shutdown. The Delete functions free only the object,
// so the texture slots are released here, over a different range for each screen. This has to run
// while GameDrawer is still set, because ReleaseSlots otherwise skips the textures.
void DeleteScreensForShutDown() {
    if (CurrentTitleScreen) {
        ReleaseSlots(1, 8);
        DeleteTitle();
    }
    if (CurrentLevelSelectScreen) {
        ReleaseSlots(1, 23);
        DeleteLevelSelect();
    }
    // The one screen for which no slots are released here.
    if (CurrentResultsScreen) DeleteResults();
    if (CurrentCreditsScreen) {
        ReleaseSlots(1, 7);
        DeleteCredits();
    }
}

// The table holds function pointers, so this wrapper lets the caller read the value PlayTime has
// at the moment of each call.
float CurrentPlayTime() {
    return PlayTime;
}

// With nothrow, a failed allocation leaves a null pointer instead of throwing, unlike the plain
// new of the screens. The old pointers are overwritten, not deleted, so earlier objects must be
// gone before this runs.
void MakeLevelObjects(Renderer* renderer) {
    CurrentWorld = new (std::nothrow) LevelWorld(renderer);
    CurrentCamera = new (std::nothrow) ChaseCamera(renderer);
}

void StartSound() {
    GameSoundSystem = SoundSystem::Instance();
    // Without a sound system the pointer stays null and Init is skipped; start-up goes on.
    if (GameSoundSystem) GameSoundSystem->Init(false);
}
// This wrapper and the music ones need names of their own: a function here called ResetListener
// would hide the sound layer's and call itself.
void ResetTheListener() {
    ResetListener();
}
void StopMusicChannel() {
    MusicPlayer.Stop(MusicChannel);
}
void StopTheMusic() {
    StopMusic();
}
void PlayTheMusic(const char* path, bool loop) {
    PlayMusic(path, loop);
}
// Each outcome has its own channel variable, and its address is passed, so it must outlive the
// call. The six zeros put the sound at the origin with no velocity.
void PlayOutcomeSound(bool failed) {
    const float positionAndVelocity[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (failed)
        EffectsPlayer.Play3D(&FailedChannel, SoundNames[SoundFailed], true, false, true, 1.0f, positionAndVelocity);
    else
        EffectsPlayer.Play3D(&CompleteChannel, SoundNames[SoundComplete], true, false, true, 1.0f, positionAndVelocity);
}
void ReleaseSounds() {
    MusicPlayer.Release();
    EffectsPlayer.Release();
}

// Connects the frame loop to the functions above and to the loading and play code. A new hook
// needs its line here as well as its field in ShellHooks.
void InstallGameHooks() {
    ShellHooks& h = GameHooks;
    h.Clock = MillisecondsSinceStart;
    // The leading colons name the global Win32 functions, which go into the table directly, with
    // no wrapper.
    h.Sleep = ::Sleep;
    h.WaitMessage = ::WaitMessage;
    h.MakeTitle = MakeTitle;
    h.DeleteTitle = DeleteTitle;
    h.UpdateTitle = UpdateTitle;
    h.TitleInput = TitleInput;
    h.DrawTitle = DrawTitle;
    h.MakeLevelSelect = MakeLevelSelect;
    h.DeleteLevelSelect = DeleteLevelSelect;
    h.UpdateLevelSelect = UpdateLevelSelect;
    h.LevelSelectInput = LevelSelectInput;
    h.DrawLevelSelect = DrawLevelSelect;
    h.MakeResults = MakeResults;
    h.DeleteResults = DeleteResults;
    h.UpdateResults = UpdateResults;
    h.ResultsInput = ResultsInput;
    h.DrawResults = DrawResults;
    h.MakeCredits = MakeCredits;
    h.DeleteCredits = DeleteCredits;
    h.UpdateCredits = UpdateCredits;
    h.CreditsInput = CreditsInput;
    h.DrawCredits = DrawCredits;
    h.DeleteScreensForShutDown = DeleteScreensForShutDown;
    h.LoadLevelStep = LoadLevelStep;
    h.LoadStepText = LoadStepText;
    h.PlayPass = RunPlayPass;
    h.PlayTime = CurrentPlayTime;
    h.MakeLevelObjects = MakeLevelObjects;
    h.ReloadLevelOne = ReloadLevelOne;
    h.StartSound = StartSound;
    h.FillSoundNames = FillSoundNames;
    h.ResetListener = ResetTheListener;
    h.StopMusicChannel = StopMusicChannel;
    h.StopMusic = StopTheMusic;
    h.PlayMusic = PlayTheMusic;
    h.PlayOutcomeSound = PlayOutcomeSound;
    h.ReleaseSounds = ReleaseSounds;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The hooks must be in place before RunGame, which reaches the screens, levels and sound
    // through them. Its result becomes the exit code of the process.
    InstallGameHooks();
    return RunGame(instance);
}
