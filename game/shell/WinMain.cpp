// The program's entry function, and the table that connects the frame loop
// to the screens, the level loading, the play pass and the sound layer.
#include <new>

#include <windows.h>

#include "game/audio/SoundLayer.h"
#include "game/level/LevelFile.h"
#include "game/level/LevelLoading.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/HeroController.h"
#include "game/play/PlayFrame.h"
#include "game/play/PlayState.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/LevelSelectScreen.h"
#include "game/screens/ResultsScreen.h"
#include "game/screens/TitleScreen.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"

namespace {

// The channels of the two outcome sounds of a finished level.
FMOD::Channel* CompleteChannel = nullptr;
FMOD::Channel* FailedChannel = nullptr;

void ReleaseSlots(int first, int last) {
  if (!GameDrawer) return;
  for (int slot = first; slot <= last; ++slot) GameDrawer->ReleaseTexture(slot);
}

void MakeTitle() { CurrentTitleScreen = new TitleScreen(); }
void DeleteTitle() {
  delete CurrentTitleScreen;
  CurrentTitleScreen = nullptr;
}
void UpdateTitle(float dt) { CurrentTitleScreen->Update(dt); }
int32_t TitleInput(uint32_t x, uint32_t y, int left, int top, int width, int height) {
  return CurrentTitleScreen->HandleInput(x, y, left, top, width, height);
}
bool DrawTitle() { return CurrentTitleScreen->Draw(); }

void MakeLevelSelect() { CurrentLevelSelectScreen = new LevelSelectScreen(); }
void DeleteLevelSelect() {
  delete CurrentLevelSelectScreen;
  CurrentLevelSelectScreen = nullptr;
}
void UpdateLevelSelect(float dt) { CurrentLevelSelectScreen->Update(dt); }
int32_t LevelSelectInput(uint32_t x, uint32_t y, int left, int top, int width, int height) {
  return CurrentLevelSelectScreen->HandleInput(x, y, left, top, width, height);
}
bool DrawLevelSelect() { return CurrentLevelSelectScreen->Draw(); }

void MakeResults(bool failed, float playTime) { CurrentResultsScreen = new ResultsScreen(failed, playTime); }
void DeleteResults() {
  delete CurrentResultsScreen;
  CurrentResultsScreen = nullptr;
}
void UpdateResults(float dt) { CurrentResultsScreen->Update(dt); }
int32_t ResultsInput() { return CurrentResultsScreen->HandleInput(); }
bool DrawResults() { return CurrentResultsScreen->Draw(); }

void MakeCredits() { CurrentCreditsScreen = new CreditsScreen(); }
void DeleteCredits() {
  delete CurrentCreditsScreen;
  CurrentCreditsScreen = nullptr;
}
void UpdateCredits(float elapsed) { CurrentCreditsScreen->Update(elapsed); }
int32_t CreditsInput() { return CurrentCreditsScreen->HandleInput(); }
bool DrawCredits() { return CurrentCreditsScreen->Draw(); }

void DeleteScreensForShutDown() {
  if (CurrentTitleScreen) {
    ReleaseSlots(1, 8);
    DeleteTitle();
  }
  if (CurrentLevelSelectScreen) {
    ReleaseSlots(1, 23);
    DeleteLevelSelect();
  }
  if (CurrentResultsScreen) DeleteResults();
  if (CurrentCreditsScreen) {
    ReleaseSlots(1, 7);
    DeleteCredits();
  }
}

float CurrentPlayTime() { return PlayTime; }

void MakeLevelObjects(Renderer* renderer) {
  CurrentWorld = new (std::nothrow) LevelWorld(renderer);
  CurrentCamera = new (std::nothrow) ChaseCamera(renderer);
}

// The debug command: level 1 read again and the hero placed at its start,
// under the running play state.
void ReloadLevelOne() {
  // A ride under way belongs to the level that is about to be freed.
  EndCarRide();
  LoadLevelFile("Levels/Level1.bkl", GameScene);
  PlayLevelMusic("Music/Level1.mp3");
  FillSoundNames();
  CreateHero();
  if (!CurrentWorld || !HeroObject || !CurrentHero) return;

  const Vec3 start = *CurrentWorld->StartPosition();
  const float startHeading = *CurrentWorld->StartHeading();
  HeroObject->ResetTransform();
  if (HeroObject->body) HeroObject->body->ResetTransform();
  CurrentHero->heading = startHeading + 3.1415927f;
  HeroObject->SetRotation(0.0f, CurrentHero->heading, 0.0f);
  HeroObject->SetPosition(start.x, start.y, start.z);
  if (HeroObject->body) {
    HeroObject->body->Translate(start.x, start.y, start.z);
    HeroObject->body->MakeFrictionless();
  }
  HeroObject->PlaceBody();

  if (ChaseCamera* camera = CurrentCamera) {
    camera->yaw = startHeading;
    camera->UpdateAxes();
    camera->pitch = -0.5235988f;
    camera->UpdateAxes();
    camera->distance = 10.0f;
    const Vec3 p = HeroObject->position;
    camera->position = Vec3{p.x - camera->forward.x * camera->distance, p.y + 3.0f - camera->forward.y * camera->distance,
                            p.z - camera->forward.z * camera->distance};
  }
  // The old level's watches name entities that are gone.
  GameScene->ClearContactWatches();
  GameScene->ClearLevelContactWatches();
  RegisterLevelContactWatches();
}

void StartSound() {
  GameSoundSystem = SoundSystem::Instance();
  if (GameSoundSystem) GameSoundSystem->Init(false);
}
void ResetTheListener() { ResetListener(); }
void StopMusicChannel() { MusicPlayer.Stop(MusicChannel); }
void StopTheMusic() { StopMusic(); }
void PlayTheMusic(const char* path, bool loop) { PlayMusic(path, loop); }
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

void InstallGameHooks() {
  ShellHooks& h = GameHooks;
  h.Clock = MillisecondsSinceStart;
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
  InstallGameHooks();
  return RunGame(instance);
}
