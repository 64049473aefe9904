/*
 * Plays the credits as a state machine driven by elapsed seconds. Update moves the texture edges
 * top and bottom from stop to stop while step counts the legs; once step is 8 it advances picture
 * instead. Draw picks the scrolled window or an end picture from that state alone. The constructor
 * loads texture slots 1 to 7 and the destructor releases them.
 */
#include "game/screens/CreditsScreen.h"

#include <cstdio>

#include "game/config/Settings.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

namespace {

constexpr float kSpeed = 0.01149f;        // texture units per second, both edges
constexpr float kWindow = 0.1149f;        // window height as a part of the picture
constexpr float kPictureUnits = 4700.0f;  // picture height in layout units
constexpr float kPause = 4.0f;            // seconds before each leg
constexpr float kPictureTime = 0.05f;     // seconds between end pictures
constexpr int kKeyEscape = DIK_ESCAPE;

// The stop that follows the stop of leg k (legs 1 to 6 test the top edge).
constexpr float kNextStop[8] = {0.1489f, 0.2766f, 0.3915f, 0.5106f, 0.6383f, 0.7511f, 1.0f, 1.0f};

}  // namespace

CreditsScreen::CreditsScreen() : width(static_cast<uint32_t>(UserSettings.sx * 640.0f)), held(GameInput) {
    GameDrawer->SetScreenSpace(true);
    GameDrawer->Color = 0xFFFFFFFF;
    for (int slot = 1; slot <= 7; ++slot) GameDrawer->ReleaseTexture(slot);
    GameDrawer->LoadTexture("Textures/Credits.png", 1);
    const char* series = LevelCompleted[3] ? "Textures/CreditsComplete%d.png" : "Textures/CreditsEnd%d.png";
    for (int i = 1; i <= 6; ++i) {
        char file[64];
        std::snprintf(file, sizeof file, series, i);
        GameDrawer->LoadTexture(file, i + 1);
    }
}

CreditsScreen::~CreditsScreen() {
    for (int slot = 1; slot <= 7; ++slot) GameDrawer->ReleaseTexture(slot);
}

void CreditsScreen::Update(float elapsed) {
    timer += elapsed;
    // timer starts at 4.0, so leg 0 begins on the first pass with a positive elapsed; each later
    // leg waits for more than 4 s after the last stop.
    if (timer > kPause && step <= 7) {
        if (step == 0) {
            bottom += elapsed * kSpeed;
            if (bottom >= nextStop) {
                bottom = nextStop;
                step = 1;
                timer = 0.0f;
                nextStop = kNextStop[0];
            }
            // The height grows with bottom while top stays 0, so the picture keeps its scale: at
            // the stop 0.1149 * 4700 = 540.03, cut to the 540 of the later legs.
            height = static_cast<uint32_t>(bottom * kPictureUnits);
        } else if (step <= 6) {
            top += elapsed * kSpeed;
            bottom += elapsed * kSpeed;
            if (top >= nextStop) {
                top = nextStop;
                bottom = nextStop + kWindow;
                // Must be read before step goes up: leg 1 ends with top at 0.1489, takes
                // kNextStop[1] = 0.2766 and becomes leg 2.
                nextStop = kNextStop[step];
                step += 1;
                timer = 0.0f;
            }
            height = 540;
        } else {
            top += elapsed * kSpeed;
            bottom += elapsed * kSpeed;
            // The last leg tests the bottom edge, not nextStop, and ends flush with the picture:
            // top is 1.0 - 0.1149 = 0.8851.
            if (bottom > 1.0f) {
                bottom = 1.0f;
                top = 0.8851f;
                step = 8;
                timer = 0.0f;
            }
            height = 540;
        }
        width = 640;
    }
    if (step >= 8 && picture < 6 && timer > kPictureTime) {
        // The timer restarts from 0, so a long pass still advances by one picture only.
        picture += 1;
        timer = 0.0f;
    }
}

int CreditsScreen::HandleInput() {
    if (!PollScreenInput(GameInput)) return 10;
    held.Refresh();
    if (held.KeyDown(kKeyEscape)) return 10;
    if (held.ButtonDown(0)) return 10;
    return 100;
}

bool CreditsScreen::Draw() {
    const float sx = UserSettings.sx;
    const float sy = UserSettings.sy;
    const float halfW = static_cast<float>(static_cast<unsigned>(UserSettings.Width) / 2);
    const float halfH = static_cast<float>(static_cast<unsigned>(UserSettings.Height) / 2);
    GameDrawer->SetScreenSpace(true);
    GameDrawer->ResetSpriteTransform();
    if (picture != 0) {
        GameDrawer->TranslateSprite(halfW, halfH - sy * 50.0f, 0.5f);
        // End picture n is in slot n + 1, since slot 1 holds the tall picture.
        return GameDrawer->DrawSprite(sx * 640.0f, sy * 640.0f, static_cast<int>(picture) + 1);
    }
    GameDrawer->TranslateSprite(halfW, halfH, 0.5f);
    return GameDrawer->DrawSpriteRegion(static_cast<float>(width) * sx, static_cast<float>(height) * sy, 0.0f, top,
                                        1.0f, bottom, 1);
}
