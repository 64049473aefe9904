#pragma once
// The title screen: a full-window picture, a two-entry button strip at the
// lower right (the first entry does nothing, the second opens the credits)
// and an exit button at the lower left. A click anywhere else leads to level
// select. Input results: 0 stay, 1 level select, 10 quit, 100 credits.

#include <cstdint>

#include "game/screens/ScreenInput.h"

struct TitleScreen {
    TitleScreen();
    ~TitleScreen();
    TitleScreen(const TitleScreen&) = delete;
    TitleScreen& operator=(const TitleScreen&) = delete;

    void Update(float dt);
    int HandleInput(unsigned mouseX, unsigned mouseY, int left, int top, int width, int height);
    bool Draw();

    uint8_t exitHovered = 0;   // the mouse is over the exit button
    uint32_t buttonPhase = 0;  // the strip is drawn with slot 4 + buttonPhase
    uint32_t hovered = 0;      // strip entry under the mouse: 0 none, 1 first, 2 credits
    uint8_t leaving = 0;       // a click outside the buttons: the next input gives 1
    uint32_t blinkCount = 1;   // 0.3 s periods while no entry is hovered
    float blinkTimer = 0.0f;   // seconds since the last period
    HeldInput held;
};
