// Window classes and windows over SDL windows.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32_internal.h"
#include "win32_sdl.h"

namespace win32 {

namespace {
constexpr const char* kStateHint = "BRAKKA_WIN32_STATE";
constexpr const char* kRetainedData = "brakka.win32.retained";

// True while SDL still has the kept window: SDL destroys every window when its
// video ends, and a window made after a restart may have the same id and
// address, but not the mark.
bool retainedAlive(SDL_Window* sdl, const State::Retained& r) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetWindowFromID(r.id) != sdl) return false;
    return reinterpret_cast<std::uintptr_t>(SDL_GetWindowData(sdl, kRetainedData)) == r.mark;
}
}  // namespace

State& state() {
    static State own;
    static char cachedHint[64] = "";
    static State* cached = nullptr;
    const char* hint = SDL_GetHint(kStateHint);
    if (hint && cached && std::strcmp(hint, cachedHint) == 0) return *cached;
    if (hint) {
        long pid = 0;
        void* address = nullptr;
        // The process id keeps a value inherited from elsewhere from being used.
        if (std::sscanf(hint, "%ld:%p", &pid, &address) == 2 && pid == static_cast<long>(getpid()) && address) {
            std::snprintf(cachedHint, sizeof cachedHint, "%s", hint);
            cached = static_cast<State*>(address);
            return *cached;
        }
    }
    char value[64];
    std::snprintf(value, sizeof value, "%ld:%p", static_cast<long>(getpid()), static_cast<void*>(&own));
    SDL_SetHintWithPriority(kStateHint, value, SDL_HINT_OVERRIDE);
    std::snprintf(cachedHint, sizeof cachedHint, "%s", value);
    cached = &own;
    return own;
}

std::string lower(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Window* find(HWND handle) {
    auto& windows = state().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == windows.end() ? nullptr : it->second.get();
}

// Mesa's software rasteriser starts one thread per processor when it makes its
// screen, which happens with the first GL window. The game's frames are small
// (a 1024 x 768 target, a few hundred draws): with a thread per processor most
// of them wait and hand tiles around, and a play frame costs up to twice the
// CPU time of four threads, which draw it in about the same wall time (two
// threads cost as little CPU but may take twice the wall time, which the frame
// loop would feel). Every tile is drawn by the same code whichever thread takes
// it, so the pixels do not depend on the count. A machine with fewer
// processors keeps one thread per processor, as the rasteriser would choose.
// A count the user set is kept; other GL drivers do not read the variable.
void chooseSoftwareRasterThreads() {
    const int processors = SDL_GetCPUCount();
    const int threads = processors >= 1 && processors < 4 ? processors : 4;
    char count[4];
    std::snprintf(count, sizeof count, "%d", threads);
    setenv("LP_NUM_THREADS", count, 0);
}

// SDL opens an X input method when its video starts, and Xlib's own method
// then reads the locale's whole table of compose sequences (about 20 ms of
// the start, before the window shows). The game reads keys, never text, so
// it is given an empty table: no key press is then held back as the start of
// a compose sequence either. A table the user named is kept.
void skipComposeTable() {
    setenv("XCOMPOSEFILE", "/dev/null", 0);
}

bool startVideo() {
    State& s = state();
    if (s.videoStarted) return true;
    chooseSoftwareRasterThreads();
    skipComposeTable();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool driverAsked = asked && asked[0];
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "No window can be shown: SDL's video driver %s%s%s could not start: %s\n",
                     driverAsked ? "\"" : "", driverAsked ? asked : "(none of its drivers)", driverAsked ? "\"" : "",
                     SDL_GetError());
        return false;
    }
    // Without a display SDL falls back on a driver that shows nothing: a
    // window there is only for those who ask for it (the tests do).
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverAsked && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr,
                     "No window can be shown: no display was found (DISPLAY and WAYLAND_DISPLAY are not usable), "
                     "and SDL's video driver \"%s\" shows nothing. Set SDL_VIDEODRIVER=%s to run without a "
                     "display.\n",
                     driver, driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    s.videoStarted = true;
    return true;
}

void closeSDLWindow(SDL_Window* sdl) {
    State& s = state();
    auto it = s.retained.find(sdl);
    if (it == s.retained.end()) {
        SDL_DestroyWindow(sdl);
        return;
    }
    it->second.closed = true;
    SDL_HideWindow(sdl);
}

void activate(Window& window) {
    State& s = state();
    if (s.activeWindow == window.handle) return;
    HWND previous = s.activeWindow;
    s.activeWindow = window.handle;
    if (Window* old = find(previous)) SendMessageA(old->handle, WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageA(window.handle, WM_ACTIVATE, WA_ACTIVE, 0);
}

}  // namespace win32

using namespace win32;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) || !windowClass->lpfnWndProc ||
        !windowClass->lpszClassName || !windowClass->lpszClassName[0])
        return 0;
    State& s = state();
    std::string key = lower(windowClass->lpszClassName);
    if (s.classes.count(key)) return 0;
    WindowClass entry;
    entry.name = windowClass->lpszClassName;
    entry.info = *windowClass;
    entry.info.lpszClassName = nullptr;  // the caller's string need not outlive the call
    entry.info.lpszMenuName = nullptr;
    s.classes.emplace(key, entry);
    // Atoms of registered classes lie in 0xC000..0xFFFF.
    return static_cast<ATOM>(0xC000 + (s.classes.size() & 0x3FFF));
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
    State& s = state();
    std::string key = lower(className);
    auto it = s.classes.find(key);
    if (it == s.classes.end()) return FALSE;
    for (auto& entry : s.windows)
        if (lower(entry.second->className.c_str()) == key) return FALSE;
    s.classes.erase(it);
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND, HMENU, HINSTANCE, LPVOID) {
    State& s = state();
    auto cls = s.classes.find(lower(className));
    if (cls == s.classes.end()) return nullptr;
    if (!startVideo()) return nullptr;

    // The GL attributes apply to windows made after they are set.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);

    if (x == CW_USEDEFAULT) x = SDL_WINDOWPOS_UNDEFINED;
    if (y == CW_USEDEFAULT) y = SDL_WINDOWPOS_UNDEFINED;
    if (width == CW_USEDEFAULT || width <= 0) width = 640;
    if (height == CW_USEDEFAULT || height <= 0) height = 480;

    const bool visible = (style & WS_VISIBLE) != 0;
    Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    SDL_Window* sdl = SDL_CreateWindow(windowName ? windowName : "", x, y, width, height, flags);
    if (!sdl) {
        std::fprintf(stderr, "CreateWindowExA: SDL could not make the window: %s\n", SDL_GetError());
        return nullptr;
    }

    auto window = std::make_unique<Window>();
    window->handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 0x10;
    window->className = cls->second.name;
    window->title = windowName ? windowName : "";
    window->proc = cls->second.info.lpfnWndProc;
    window->sdl = sdl;
    window->visible = visible;
    HWND handle = window->handle;
    s.windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));

    if (SendMessageA(handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (visible)
        if (Window* w = find(handle)) activate(*w);
    return find(handle) ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    Window* window = find(handle);
    if (!window || window->destroying) return FALSE;
    window->destroying = true;
    SendMessageA(handle, WM_DESTROY, 0, 0);
    State& s = state();
    if (s.activeWindow == handle) s.activeWindow = nullptr;
    for (auto it = s.queue.begin(); it != s.queue.end();) it = (it->hwnd == handle) ? s.queue.erase(it) : it + 1;
    window = find(handle);
    if (window) {
        SDL_Window* sdl = window->sdl;
        s.windows.erase(reinterpret_cast<std::uintptr_t>(handle));
        closeSDLWindow(sdl);
    }
    return TRUE;
}

BOOL WINAPI IsWindow(HWND handle) {
    return find(handle) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND handle, int command) {
    Window* window = find(handle);
    if (!window) return FALSE;
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            SDL_HideWindow(window->sdl);
            window->visible = false;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            SDL_MinimizeWindow(window->sdl);
            window->visible = true;
            break;
        default:
            SDL_ShowWindow(window->sdl);
            if (command == SW_SHOWMAXIMIZED) SDL_MaximizeWindow(window->sdl);
            if (command == SW_RESTORE) SDL_RestoreWindow(window->sdl);
            window->visible = true;
            activate(*window);
            break;
    }
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND handle) {
    return find(handle) ? TRUE : FALSE;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    const std::string wantClass = lower(className);
    const std::string wantName = lower(windowName);
    for (auto& entry : state().windows) {
        const Window& w = *entry.second;
        if (w.destroying) continue;
        if (className && lower(w.className.c_str()) != wantClass) continue;
        if (windowName && lower(w.title.c_str()) != wantName) continue;
        return w.handle;
    }
    return nullptr;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect) {
    Window* window = find(handle);
    if (!window || !rect) return FALSE;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    rect->left = 0;
    rect->top = 0;
    rect->right = w;
    rect->bottom = h;
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = find(handle);
    if (!window || !window->proc) return 0;
    return window->proc(handle, message, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(handle);
    return 0;
}

SDL_Window* Win32_GetSDLWindow(HWND handle) {
    Window* window = find(handle);
    return window ? window->sdl : nullptr;
}

HWND Win32_GetWindowFromSDL(SDL_Window* sdl) {
    if (!sdl) return nullptr;
    for (auto& entry : state().windows)
        if (entry.second->sdl == sdl) return entry.second->handle;
    return nullptr;
}

bool Win32_WindowHasFocus(HWND handle) {
    Window* window = find(handle);
    if (!window) return false;
    // Drivers without a desktop never give keyboard focus: there the window
    // this layer activated counts as focused.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return state().activeWindow == handle;
    return SDL_GetKeyboardFocus() == window->sdl || (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

HWND Win32_GetActiveWindow() {
    return state().activeWindow;
}

SDL_Window* Win32_RetainSDLWindow(HWND handle) {
    Window* window = find(handle);
    if (!window || window->destroying) return nullptr;
    State& s = state();
    State::Retained& r = s.retained[window->sdl];
    if (r.holders == 0) {
        r.id = SDL_GetWindowID(window->sdl);
        r.mark = s.nextMark++;
        SDL_SetWindowData(window->sdl, kRetainedData, reinterpret_cast<void*>(r.mark));
    }
    ++r.holders;
    return window->sdl;
}

bool Win32_RetainedWindowAlive(SDL_Window* sdl) {
    State& s = state();
    auto it = s.retained.find(sdl);
    return it != s.retained.end() && retainedAlive(sdl, it->second);
}

void Win32_ReleaseSDLWindow(SDL_Window* sdl) {
    State& s = state();
    auto it = s.retained.find(sdl);
    if (it == s.retained.end()) return;
    if (--it->second.holders > 0) return;
    const State::Retained r = it->second;
    s.retained.erase(it);
    if (!retainedAlive(sdl, r)) return;  // SDL's video ended, and destroyed it
    if (r.closed)
        SDL_DestroyWindow(sdl);
    else
        SDL_SetWindowData(sdl, kRetainedData, nullptr);
}

void Win32_Shutdown() {
    State& s = state();
    for (auto& entry : s.windows) closeSDLWindow(entry.second->sdl);
    s.windows.clear();
    s.queue.clear();
    s.classes.clear();
    s.activeWindow = nullptr;
    if (s.videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s.videoStarted = false;
    }
}
