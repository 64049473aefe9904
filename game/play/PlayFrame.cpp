// One play pass: the logic tick, the pause menu, the exit test, the drawing
// and the end of play.
#include "game/play/PlayFrame.h"

#include <windows.h>

#include "game/audio/SoundLayer.h"
#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/level/LevelState.h"
#include "game/level/LevelWorld.h"
#include "game/play/CarRide.h"
#include "game/play/ChaseCamera.h"
#include "game/play/Contacts.h"
#include "game/play/Creatures.h"
#include "game/play/HeroControl.h"
#include "game/play/HeroController.h"
#include "game/play/HeroTick.h"
#include "game/play/PlayDraw.h"
#include "game/play/PlayState.h"
#include "game/play/Projectiles.h"
#include "game/play/SnowEffect.h"
#include "game/play/VecHelpers.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

namespace {

constexpr int kKeyEscape = DIK_ESCAPE;
constexpr int kKeyEnter = DIK_RETURN;
constexpr int kKeyQ = DIK_Q;
constexpr int kFontSlot = 0;
constexpr float kNeedBananasShown = 2.0f;
constexpr float kEndDelay = 5.0f;
constexpr int kContactExit = 956;

// Contact flags reset on every running pass, and on a paused pass.
constexpr int kRunningResets[6] = {2, 3, 1, 4, 983, 777};
constexpr int kPausedResets[8] = {2, 3, 1, 4, 983, 777, 956, 966};

bool HeroAlive() {
    return CurrentHero && CurrentHero->health > 0.0f;
}

// Polls the input device, acquiring it again when the poll fails; false when
// it can be neither polled nor acquired.
bool PollInput(InputDevice* input) {
    if (!input) return false;
    if (input->Poll()) return true;
    return input->Acquire();
}

void LogicTick(const PlayPassTiming& t) {
    const WorldParams& world = LevelParams.World;

    // 1. The warning beep in the last World.TimeBarely seconds, on the ticks
    //    that lie within one loop pass below a whole second.
    if (world.TimeLimit - PlayTime <= world.TimeBarely && Floor(PlayTime + t.now - t.previousPass) > Floor(PlayTime)) {
        const float at[6] = {ListenerPosition.x, ListenerPosition.y, ListenerPosition.z,
                             ListenerVelocity.x, ListenerVelocity.y, ListenerVelocity.z};
        EffectsPlayer.Play3D(&MenuSoundChannel, SoundNames[SoundMenu], false, false, true, 1.0f, at);
    }

    // 2. The play time.
    if (PlayTime < world.TimeLimit) PlayTime += t.dt;

    // 3. Dead or out of time: the world stands still from now on.
    if (!HeroAlive() || PlayTime >= world.TimeLimit) return;

    // 4, 5. Input and the pause request (on the release of Escape).
    int32_t next = StatePlaying;
    bool control = true;
    InputDevice* input = GameInput;
    if (!PollInput(input)) {
        next = StateQuit;
        control = false;
    } else if (input->IsKeyDown(kKeyEscape)) {
        PauseRequestLatch = true;
    } else if (PauseRequestLatch) {
        PauseRequestLatch = false;
        Paused = true;
        control = false;
    }

    // 6. The hero's control.
    if (control) {
        if (Riding) {
            next = UpdateCarRide(t.dt);
        } else {
            next = UpdateHeroOnFoot(t.dt);
            if (next != StateResults && CurrentCamera && CurrentHero && CurrentHero->object &&
                CurrentHero->object->body) {
                CurrentCamera->Follow(CurrentHero->object->body->Position, 3.0f);
            }
        }
    }

    // 7 to 11. The physics step and everything that moves after it.
    EndHeroTick(next, t.dt);
    UpdateCreatures();
    UpdateRockets(t.dt);
    UpdateSnowballs(t.dt);
    if (CurrentSnow) CurrentSnow->Update(t.dt);
    UpdateContacts();
}

// The end of a lost level: five seconds after death or the time limit.
void EndTimerStep(const PlayPassTiming& t) {
    if (CurrentHero && CurrentHero->health <= 0.0f) {
        EndTimer += t.dt;
        if (EndTimer > kEndDelay) AppState = StateFailed;
    }
    if (PlayTime >= LevelParams.World.TimeLimit) {
        EndTimer += t.dt;
        if (EndTimer >= kEndDelay) AppState = StateFailed;
    }
}

// The paused pass; false when the camera could not be set.
bool PausedPass(const PlayPassTiming& t) {
    Scene* scene = GameScene;
    if (scene) {
        for (int id : kPausedResets) scene->ResetContact(id);
    }
    if (!t.drawFrame) return true;

    const PlayDrawResult drawn = DrawPausedFrame();
    if (drawn == PlayDrawResult::CameraFailed) return false;
    if (drawn == PlayDrawResult::SceneNotBegun) return true;

    PauseBlinkTimer += static_cast<float>(t.now - t.previousPass);
    if (PauseBlinkTimer > 0.5f) {
        PauseBlinkTimer = 0.0f;
        PauseBlinkVisible = !PauseBlinkVisible;
    }

    FontSet* fonts = GameFontSet;
    InputDevice* input = GameInput;
    const int W = static_cast<int>(UserSettings.Width);
    const int H = static_cast<int>(UserSettings.Height);
    bool menu = true;
    if (!PollInput(input)) {
        AppState = StateQuit;
        menu = false;
    } else if (input->IsKeyDown(kKeyQ)) {
        AppState = StateQuit;
        menu = false;
    } else {
        if (input->IsKeyDown(kKeyEscape)) {
            if (fonts) {
                fonts->Color = 0xFFFFFF00;
                fonts->DrawTextBox(W / 2 - 100, H / 2 - 50, W / 2, 200, "Loading Menu...", kFontSlot);
            }
            PauseEscLatch = true;
        } else if (PauseEscLatch) {
            PauseEscLatch = false;
            Paused = false;
            AppState = StateLevelSelect;
            menu = false;
        }
    }
    if (menu) {
        if (input->IsKeyDown(kKeyEnter)) {
            PauseEnterLatch = true;
        } else if (PauseEnterLatch) {
            PauseEnterLatch = false;
            Paused = false;
        }
        if (fonts) {
            fonts->Color = 0xFFFF00FF;
            fonts->DrawTextBox(10, 80, 400, 200, "- ESC (Level Select)\n- Enter (Unpause)\n- Q (Quit)\n", kFontSlot);
            if (PauseBlinkVisible) {
                fonts->Color = 0xFFFF0000;
                fonts->DrawTextBox(W / 2 - 50, H / 2, 200, 50, "Paused", kFontSlot);
            }
        }
        AppState = StatePlaying;
    }
    if (!GameRenderer->EndScene()) PostQuitMessage(0);
    return true;
}

}  // namespace

bool RunPlayPass(const PlayPassTiming& timing, float& needBananasTimer) {
    SetCursorPos(static_cast<int>(UserSettings.Width / 2), static_cast<int>(UserSettings.Height / 2));

    if (Paused) {
        const bool ok = PausedPass(timing);
        EndTimerStep(timing);
        return ok;
    }

    if (timing.tick) LogicTick(timing);

    Scene* scene = GameScene;
    if (scene) {
        for (int id : kRunningResets) scene->ResetContact(id);
    }

    // The exit: completed with every banana, else the need-bananas message.
    if (needBananasTimer < kNeedBananasShown) needBananasTimer += timing.dt;
    if (scene) {
        if (scene->HasContact(kContactExit) && CurrentHero) {
            if (CurrentHero->bananas == BananaTotal) {
                AppState = StateResults;
            } else {
                needBananasTimer = 0.0f;
            }
        }
        scene->ResetContact(kContactExit);
    }

    if (timing.drawFrame) {
        if (DrawPlayFrame(needBananasTimer) == PlayDrawResult::CameraFailed) return false;
    }

    EndTimerStep(timing);
    return true;
}
