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

// Keeps the SDL window behind a window handle alive past DestroyWindow: the
// handle goes as usual (IsWindow is false, no message reaches it, the lookups
// above give null), while the SDL window is only hidden, and is destroyed when
// its last holder lets it go. A GL context made on it stays usable so long, and
// SDL keeps its GL library loaded so long (SDL unloads it with the last GL
// window it destroys). The Direct3D stand-in holds the window of each device's
// context for as long as that context lives, so the GL objects released after
// the window closed (the game's shut-down runs after WM_DESTROY) are released
// on a live context. Null, and nothing kept, for a handle that is not a window.
SDL_Window* Win32_RetainSDLWindow(HWND window);
// Lets go of a window kept by Win32_RetainSDLWindow; destroys the SDL window
// when its handle was destroyed and no holder is left (unless SDL's video has
// already ended, which destroyed it).
void Win32_ReleaseSDLWindow(SDL_Window* window);
// True while the window is kept and SDL still has it (SDL destroys every
// window when its video subsystem ends, kept or not).
bool Win32_RetainedWindowAlive(SDL_Window* window);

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

// Lets the heap keep freed room for the next asks instead of handing it back
// to the system at once (see win32_heap.cpp). Called by main() first; false
// where the allocator refused a setting.
bool Win32_KeepFreedMemory();

// Destroys every window still open (without messages; a window that a holder
// keeps is hidden and left to it), clears the queue and the classes and lets
// go of SDL's video. Called by main() after WinMain.
void Win32_Shutdown();

// Where LoadLibraryA looks for "X.dll": X.so in the working directory, then in
// the directory of the running program. Exposed for tests and diagnostics.
// The last loader error text (dlerror) of a failed LoadLibraryA, or "".
const char* Win32_LastLoadError();

#endif
