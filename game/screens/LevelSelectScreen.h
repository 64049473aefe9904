#pragma once
// The level-select screen: four level buttons (level n opens once level n-1
// is completed), a panel and a thumbnail of the level under the mouse, and a
// back button. Input results: 0 title, 1 stay, 3 to 6 level 1 to 4 chosen,
// 10 input lost.

#include <cstdint>

#include "game/screens/ScreenInput.h"

struct LevelSelectScreen {
    LevelSelectScreen();
    ~LevelSelectScreen();
    LevelSelectScreen(const LevelSelectScreen&) = delete;
    LevelSelectScreen& operator=(const LevelSelectScreen&) = delete;

    // Makes item the selection (0 none, 1..4 a level, 8 back); the menu sound
    // marks every change to something. Always true.
    bool Select(int item);
    void Update(float dt);
    int HandleInput(unsigned mouseX, unsigned mouseY, int left, int top, int width, int height);
    bool Draw();

    int32_t selection = 100;  // 0 nothing, 1..4 a level button, 8 the back button
    uint32_t blinkCount = 1;  // reset on every change of selection
    float blinkTimer = 0.0f;
    HeldInput held;
};

// Level n (1..4) can be chosen: level 1 always, level n once n-1 is completed.
bool LevelIsOpen(int level);
