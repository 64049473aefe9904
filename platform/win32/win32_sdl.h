// What the other stand-ins (Direct3D on GL, DirectInput on SDL) need to know
// about the windows made through the Win32 layer. Not part of the Win32
// interface: only platform code includes this.
#ifndef PLATFORM_WIN32_WIN32_SDL_H
#define PLATFORM_WIN32_WIN32_SDL_H

#include <SDL.h>

#include "windows.h"

// The SDL window behind a window handle; null for a handle that is not (or no
// longer) a window of this layer. Every window has SDL_WINDOW_OPENGL and the GL
// attributes double buffer, depth 24, stencil 8, compatibility profile 2.1,
// so a GL context can be made on it with SDL_GL_CreateContext.
SDL_Window* Win32_GetSDLWindow(HWND window);

// The window handle of an SDL window made here, else null.
HWND Win32_GetWindowFromSDL(SDL_Window* window);

// True while the window holds the keyboard focus (SDL's input focus), which is
// what foreground input devices follow. Under SDL's offscreen and dummy
// drivers, which have no focus at all, the window last activated through this
// layer (ShowWindow, WM_ACTIVATE) counts as focused.
bool Win32_WindowHasFocus(HWND window);

// The window the layer last activated (WM_ACTIVATE with WA_ACTIVE), else null.
HWND Win32_GetActiveWindow();

// Observers see every SDL event the layer takes from SDL's queue (inside
// PeekMessageA and WaitMessage), before it becomes a window message. Input
// stand-ins use this to follow mouse wheels, buttons and focus. Returns an id
// for removal.
typedef void (*Win32_EventObserver)(const SDL_Event& event, void* user);
int Win32_AddEventObserver(Win32_EventObserver observer, void* user);
void Win32_RemoveEventObserver(int id);

// Moves pending SDL events into the message queue without taking a message.
// For code outside the message loop that needs fresh keyboard or mouse state.
void Win32_PumpEvents();

// Number of queued window messages (for tests).
std::size_t Win32_QueuedMessageCount();

// Destroys every window still open (without messages), clears the queue and
// the classes and shuts SDL's video down. Called by main() after WinMain.
void Win32_Shutdown();

// Where LoadLibraryA looks for "X.dll": X.so in the working directory, then in
// the directory of the running program. Exposed for tests and diagnostics.
// The last loader error text (dlerror) of a failed LoadLibraryA, or "".
const char* Win32_LastLoadError();

#endif
