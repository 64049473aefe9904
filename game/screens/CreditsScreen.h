#pragma once
// The credits: one tall picture scrolled through a fixed window in eight legs,
// each after a pause of 4 s, then six end pictures, the last of which stays.
// The end pictures depend on whether level 4 has been completed. Update runs
// on every pass with the real seconds elapsed. Input results: 10 leave (to the
// title), 100 stay.

#include <cstdint>

#include "game/screens/ScreenInput.h"

struct CreditsScreen {
    CreditsScreen();
    ~CreditsScreen();
    CreditsScreen(const CreditsScreen&) = delete;
    CreditsScreen& operator=(const CreditsScreen&) = delete;

    void Update(float elapsed);
    int HandleInput();
    bool Draw();

    uint32_t width;            // scrolling window width in layout units
    uint32_t height = 0;       // scrolling window height in layout units
    float top = 0.0f;          // v of the window's top edge on the picture
    float bottom = 0.0f;       // v of its bottom edge
    float nextStop = 0.1149f;  // where the current leg stops
    uint32_t step = 0;         // the current leg 0..7; 8 when the scrolling is over
    float timer = 4.0f;        // seconds since the last stop or picture change
    uint32_t picture = 0;      // 0 while scrolling, then the end picture 1..6
    HeldInput held;
};
