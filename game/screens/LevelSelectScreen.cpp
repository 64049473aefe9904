/*
 * Shows the level menu and turns the mouse position into a selection and a result code.
 * HandleInput hit-tests areas given as fractions of the client size and stores what it finds in
 * selection; Draw reads selection to choose the panel, the thumbnail and the highlighted button.
 * Which levels react, and which button picture each gets, comes from the shared LevelCompleted
 * flags. The constructor loads texture slots 1 to 23 and the destructor releases them.
 */
#include "game/screens/LevelSelectScreen.h"

#include "game/config/Settings.h"
#include "game/screens/MenuSound.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

namespace {

constexpr int kSlotCount = 23;
constexpr int kKeyEscape = DIK_ESCAPE;

// Slots count from 1 and are laid out so that Draw can compute them: 9 + level is the panel, 16 +
// level the thumbnail. Level 3 gives slot 12, which is kPanels[2], and slot 19, which is
// kThumbs[2].
const char* TextureOfSlot(int slot) {
    static const char* const kFixed[9] = {
        "Menu/main-1.bmp",  "Menu/main-2.bmp",  "Menu/banana0.bmp", "Menu/banana1.bmp", "Menu/banana2.bmp",
        "Menu/banana3.bmp", "Menu/banana4.bmp", "Menu/banana5.bmp", "Menu/level0.bmp",
    };
    static const char* const kPanels[4] = {"Menu/level1.bmp", "Menu/level2.bmp", "Menu/level3.bmp", "Menu/level4.bmp"};
    static const char* const kThumbs[4] = {"Menu/thumb1.bmp", "Menu/thumb2.bmp", "Menu/thumb3.bmp", "Menu/thumb4.bmp"};
    if (slot <= 9) return kFixed[slot - 1];
    if (slot <= 13) return kPanels[slot - 10];
    if (slot <= 16) return "Menu/level4.bmp";  // loaded, never drawn
    if (slot <= 20) return kThumbs[slot - 17];
    return "Menu/thumb1.bmp";  // loaded, never drawn
}

// Needs a level from 1 to 4, as it indexes the flags directly.
bool Completed(int level) {
    return LevelCompleted[level - 1] != 0;
}

// The slot of level n's button; the selected variant is the next slot.
int ButtonSlot(int level) {
    // Completion is tested first because a completed level can be open too and would otherwise get
    // slot 3.
    if (Completed(level)) return 5;
    if (LevelIsOpen(level)) return 3;
    return 7;
}

// A centred sprite: the quad of the given size centred on (cx, cy).
bool DrawCentred(float cx, float cy, float w, float h, float u0, float v0, float u1, float v1, int slot) {
    GameDrawer->ResetSpriteTransform();
    GameDrawer->TranslateSprite(cx, cy, 0.5f);
    return GameDrawer->DrawSpriteRegion(w, h, u0, v0, u1, v1, slot);
}

}  // namespace

bool LevelIsOpen(int level) {
    if (level == 1) return true;
    // The range is settled before Completed is asked, so the index stays between 0 and 2 here.
    if (level < 2 || level > 4) return false;
    return Completed(level - 1);
}

LevelSelectScreen::LevelSelectScreen() : held(GameInput) {
    GameDrawer->SetScreenSpace(true);
    GameDrawer->Color = 0xFFFFFFFF;
    // selection begins at 100, so this branch runs for every new screen and it starts with nothing
    // selected.
    if (selection != 0) {
        blinkCount = 1;
        selection = 0;
    }
    // Every slot is emptied before it is loaded: slots above 6 may still hold
    // the textures of the level that was just played.
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        GameDrawer->ReleaseTexture(slot);
        GameDrawer->LoadTexture(TextureOfSlot(slot), slot);
    }
}

LevelSelectScreen::~LevelSelectScreen() {
    for (int slot = 1; slot <= kSlotCount; ++slot) GameDrawer->ReleaseTexture(slot);
}

bool LevelSelectScreen::Select(int item) {
    // HandleInput calls this on every pass while the mouse rests on an item; the early return
    // keeps the sound to the moment of entry.
    if (item == selection) return true;
    if (item != 0) PlayMenuSound();
    blinkCount = 1;
    selection = item;
    return true;
}

void LevelSelectScreen::Update(float dt) {
    blinkTimer += dt;
    // blinkTimer has already been advanced, so it keeps growing while an item is selected, and the
    // count can step on the first pass after the mouse leaves.
    if (selection >= 1 && selection <= 8) return;
    if (blinkTimer > 0.3f) {
        blinkCount += 1;
        blinkTimer = 0.0f;
    }
}

int LevelSelectScreen::HandleInput(unsigned mouseX, unsigned mouseY, int left, int top, int width, int height) {
    if (!PollScreenInput(GameInput)) return 10;
    held.Refresh();
    if (held.KeyDown(kKeyEscape)) return 0;

    const ClientPoint p = MakeClientPoint(mouseX, mouseY, left, top, width, height);
    const bool click = held.ButtonDown(0);
    if (Between(p.rx, p.w * 0.015, p.w * 0.088) && Between(p.ry, p.h * 0.911, p.h * 0.983)) {
        Select(8);
        return click ? 0 : 1;
    }
    if (Between(p.ry, p.h * 0.219, p.h * 0.302)) {
        static const double kEdges[5] = {0.08, 0.143, 0.206, 0.269, 0.332};
        for (int level = 1; level <= 4; ++level) {
            // Neighbouring areas share an edge, and a point exactly on it matches neither. With a
            // client width of 1000, x = 150 lies between 143 and 206 and so means level 2; a click
            // there returns 4.
            if (!Between(p.rx, p.w * kEdges[level - 1], p.w * kEdges[level])) continue;
            // A closed level leaves the loop and falls through to the clearing below, so it is
            // never selected or chosen by the mouse.
            if (!LevelIsOpen(level)) break;
            Select(level);
            return click ? level + 2 : 1;
        }
    }
    if (selection != 0) {
        blinkCount = 1;
        selection = 0;
    }
    return 1;
}

bool LevelSelectScreen::Draw() {
    const float sx = UserSettings.sx;
    const float sy = UserSettings.sy;
    GameDrawer->SetScreenSpace(true);
    GameDrawer->DrawSpriteAt2D(0.0f, 0.0f, static_cast<float>(UserSettings.Width),
                               static_cast<float>(UserSettings.Height), 1);

    // The result is that of the highlight when one is drawn, else that of the
    // panel's last sprite when one is drawn, else true.
    bool result = true;
    if (selection >= 1 && selection <= 4) {
        if (LevelIsOpen(selection)) {
            DrawCentred(sx * 300.0f, sy * 384.0f, sx * 600.0f, sy * 500.0f, 0, 0, 1, 1, 9 + selection);
            result = DrawCentred(sx * 800.0f, sy * 500.0f, sx * 400.0f, sy * 300.0f, 0, 0, 1, 1, 16 + selection);
        }
    } else {
        result = DrawCentred(sx * 300.0f, sy * 384.0f, sx * 600.0f, sy * 500.0f, 0, 0, 1, 1, 9);
    }

    const float buttonX[4] = {114.0f, 178.0f, 242.0f, 306.0f};
    for (int level = 1; level <= 4; ++level)
        DrawCentred(sx * buttonX[level - 1], sy * 200.0f, sx * 62.0f, sy * 62.0f, 0.015f, 0.015f, 0.985f, 0.985f,
                    ButtonSlot(level));

    if (selection >= 1 && selection <= 4) {
        // Drawn after the four plain buttons and at the same place and size, so that it lies over
        // the plain one. An open level that is not completed goes from slot 3 to slot 4.
        result = DrawCentred(sx * buttonX[selection - 1], sy * 200.0f, sx * 62.0f, sy * 62.0f, 0.015f, 0.015f, 0.985f,
                             0.985f, ButtonSlot(selection) + 1);
    } else if (selection == 8) {
        result = DrawCentred(sx * 60.0f, sy * 724.0f, sx * 120.0f, sy * 88.0f, 0, 0, 1, 1, 2);
    }
    GameFontSet->Color = 0xFFFFFF00;
    return result;
}
