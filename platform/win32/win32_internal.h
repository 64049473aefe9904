// State shared by the Win32 layer's source files. Everything runs on the
// program's one thread.
//
// The layer is linked into the program and, as a static library, into the
// back end too, so one process may hold several copies of this code. They
// share one State, as Win32 keeps one window list per process: the first copy
// to need it publishes the address of its own through an SDL hint (SDL is one
// shared library), and every copy works on the published one.
#ifndef PLATFORM_WIN32_WIN32_INTERNAL_H
#define PLATFORM_WIN32_WIN32_INTERNAL_H

#include <SDL.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32_sdl.h"
#include "windows.h"

namespace win32 {

struct WindowClass {
    std::string name;
    WNDCLASSEXA info;
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    SDL_Window* sdl = nullptr;
    bool visible = false;
    bool destroying = false;
};

struct State {
    std::map<std::string, WindowClass> classes;                 // key: lower-case name
    std::map<std::uintptr_t, std::unique_ptr<Window>> windows;  // key: handle value
    std::deque<MSG> queue;
    std::uintptr_t nextHandle = 0x1000;
    HWND activeWindow = nullptr;
    bool videoStarted = false;
    struct Observer {
        int id;
        Win32_EventObserver fn;
        void* user;
    };
    std::vector<Observer> observers;
    // SDL windows kept past DestroyWindow for a holder (Win32_RetainSDLWindow).
    struct Retained {
        Uint32 id = 0;            // SDL's window id
        std::uintptr_t mark = 0;  // also kept as the SDL window's data: see retainedAlive
        int holders = 0;
        bool closed = false;  // its window handle is destroyed
    };
    std::map<SDL_Window*, Retained> retained;
    std::uintptr_t nextMark = 1;
    int nextObserverId = 1;
    int cursorCounter = 0;  // ShowCursor's display counter
};

State& state();

std::string lower(const char* text);
Window* find(HWND handle);

// Starts SDL's video subsystem once; false (with the reason on stderr) when it
// cannot start.
bool startVideo();

// Moves every pending SDL event into the queue; true when one was moved.
bool pumpEvents();
// Translates one SDL event into queued messages.
void translateEvent(const SDL_Event& event);
void postMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Destroys the SDL window of a window handle that is going away, or, while a
// holder keeps it, hides it and leaves it to the last holder.
void closeSDLWindow(SDL_Window* sdl);

// Sends WM_ACTIVATE to the window when it is not the active one already.
void activate(Window& window);

}  // namespace win32

#endif
