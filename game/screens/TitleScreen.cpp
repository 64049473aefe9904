/*
 * Runs the title menu: HandleInput records what the mouse is over, Update turns that into blink
 * phases every 0.3 s, and Draw maps the phases to texture slots. A click outside the three button
 * areas sets leaving, which changes the background and makes the next HandleInput return 1. The
 * constructor loads slots 1 to 8 and the destructor releases them.
 */
#include "game/screens/TitleScreen.h"

#include "game/config/Settings.h"
#include "game/screens/MenuSound.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

namespace {

const char* const kTitleTextures[8] = {
    "Menu/titleMenu.jpg",    "Menu/titleMenu1.jpg",   "Menu/titleMenuLoad.jpg", "Menu/titleButton.jpg",
    "Menu/titleButton1.jpg", "Menu/titleButton2.jpg", "Menu/titleExit.jpg",     "Menu/titleExit1.jpg",
};

constexpr int kKeyEscape = DIK_ESCAPE;

}  // namespace

TitleScreen::TitleScreen() : held(GameInput) {
    GameDrawer->SetScreenSpace(true);
    GameDrawer->Color = 0xFFFFFFFF;
    for (int slot = 1; slot <= 8; ++slot) GameDrawer->ReleaseTexture(slot);
    for (int slot = 1; slot <= 8; ++slot) GameDrawer->LoadTexture(kTitleTextures[slot - 1], slot);
}

TitleScreen::~TitleScreen() {
    for (int slot = 1; slot <= 8; ++slot) GameDrawer->ReleaseTexture(slot);
}

void TitleScreen::Update(float dt) {
    blinkTimer += dt;
    if (blinkTimer <= 0.3f) return;
    blinkTimer = 0.0f;
    switch (hovered) {
        case 0:
            blinkCount += 1;
            buttonPhase = 0;
            break;
        case 1:
            // Flips between 0 and 1, and a phase of 2 left by the other button also becomes 1. The
            // next case does the same with 0 and 2, so Draw's 4 + buttonPhase stays within slots 4
            // to 6.
            buttonPhase = (~buttonPhase) & 1u;
            blinkCount = 0;
            break;
        case 2:
            buttonPhase = (~buttonPhase) & 2u;
            blinkCount = 0;
            break;
        default:
            break;
    }
}

int TitleScreen::HandleInput(unsigned mouseX, unsigned mouseY, int left, int top, int width, int height) {
    if (leaving) return 1;
    if (!PollScreenInput(GameInput)) return 10;
    held.Refresh();
    if (held.KeyDown(kKeyEscape)) return 10;

    const ClientPoint p = MakeClientPoint(mouseX, mouseY, left, top, width, height);
    const bool buttonRow = Between(p.ry, p.h * 0.924, p.h * 0.976);
    const bool click = held.ButtonDown(0);
    if (buttonRow && Between(p.rx, p.w * 0.688, p.w * 0.84)) {
        // This area gives no sound and ignores clicks, but returning here keeps a click from
        // setting leaving.
        hovered = 1;
        return 0;
    }
    if (buttonRow && Between(p.rx, p.w * 0.84, p.w * 0.986)) {
        if (hovered != 2) PlayMenuSound();
        hovered = 2;
        return click ? 100 : 0;
    }
    if (buttonRow && Between(p.rx, p.w * 0.01, p.w * 0.107)) {
        if (!exitHovered) PlayMenuSound();
        exitHovered = 1;
        return click ? 10 : 0;
    }
    hovered = 0;
    buttonPhase = 0;
    exitHovered = 0;
    // The change waits for the next call, so a Draw in between can show the loading background in
    // slot 3.
    if (click) leaving = 1;
    return 0;
}

bool TitleScreen::Draw() {
    const float sx = UserSettings.sx;
    const float sy = UserSettings.sy;
    GameDrawer->SetScreenSpace(true);
    int background;
    if (leaving)
        background = 3;
    else if (exitHovered)
        background = 1;
    else
        background = 1 + static_cast<int>(blinkCount & 1u);
    const bool result = GameDrawer->DrawSpriteAt2D(0.0f, 0.0f, static_cast<float>(UserSettings.Width),
                                                   static_cast<float>(UserSettings.Height), background);
    GameDrawer->DrawSpriteAt2D(sx * 854.0f, sy * 668.0f, sx * 170.0f, sy * 100.0f, 4 + static_cast<int>(buttonPhase));
    // While the exit is hovered the background stays at slot 1 and the exit picture blinks
    // instead: an odd blinkCount gives slot 8, an even one slot 7.
    const int exitSlot = exitHovered ? 7 + static_cast<int>(blinkCount & 1u) : 7;
    GameDrawer->DrawSpriteAt2D(0.0f, sy * 668.0f, sx * 100.0f, sy * 100.0f, exitSlot);
    return result;
}
