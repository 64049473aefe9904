// SDL events pushed into the queue as the desktop would send them, for the
// tests of the Win32 layer and of the input devices under SDL's offscreen
// driver.
#pragma once

#include <SDL.h>

#include "win32_sdl.h"

namespace testsupport {

// Relative mouse motion.
inline void PushMouseMotion(int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    SDL_PushEvent(&e);
}

// Wheel notches, away from the user when positive.
inline void PushMouseWheel(int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

// A mouse button (SDL_BUTTON_LEFT ..) going down or up.
inline void PushMouseButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

// A window event (SDL_WINDOWEVENT_CLOSE, _FOCUS_GAINED, ..) of the window.
inline SDL_Event WindowEvent(HWND window, Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(Win32_GetSDLWindow(window));
    e.window.event = which;
    return e;
}
inline void PushWindowEvent(HWND window, Uint8 which) {
    SDL_Event e = WindowEvent(window, which);
    SDL_PushEvent(&e);
}

// Mouse motion to (x, y) in the window.
inline void PushMouseMove(HWND window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(Win32_GetSDLWindow(window));
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

}  // namespace testsupport
