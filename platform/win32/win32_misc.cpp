// Message boxes, the clock, sleeping, the cursor and the stock resources.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "win32_internal.h"
#include "win32_sdl.h"

namespace {

// A message box needs a display to show on, and someone to click it.
bool canShowDialog() {
    // The value "stderr" turns dialogs off and is tested first, so it wins even where a display is
    // present.
    const char* mode = std::getenv("BRAKKA_MESSAGEBOX");
    if (mode && std::strcmp(mode, "stderr") == 0) return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return false;
    // Once video runs, the driver SDL really picked decides; before that the environment can only
    // hint at a display.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* current = SDL_GetCurrentVideoDriver();
        if (!current || std::strcmp(current, "offscreen") == 0 || std::strcmp(current, "dummy") == 0) return false;
        return true;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

// Stand-ins for the system's arrow cursor and stock brushes: distinct,
// never dereferenced addresses.
char stockObjects[32];
char arrowCursor;

}  // namespace

int WINAPI MessageBoxA(HWND window, LPCSTR text, LPCSTR caption, UINT type) {
    const char* t = text ? text : "";
    const char* c = caption ? caption : "Error";
    // Written and flushed first, because the dialog blocks until someone closes it.
    std::fprintf(stderr, "%s: %s\n", c, t);
    std::fflush(stderr);
    if (canShowDialog()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        // Bits 4 to 7 hold the icon, the low four the buttons: 0x11 masks to 0x10, MB_ICONERROR.
        if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
        if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
        SDL_ShowSimpleMessageBox(flags, c, t, Win32_GetSDLWindow(window));
    }
    return IDOK;
}

DWORD WINAPI timeGetTime() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two readings still holds
    // across one wrap.
    return static_cast<DWORD>(ms);
}

VOID WINAPI Sleep(DWORD milliseconds) {
    timespec ts{};
    ts.tv_sec = milliseconds / 1000;
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // An interrupted nanosleep leaves the unslept time in ts, so the next turn sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int WINAPI ShowCursor(BOOL show) {
    // The cursor shows while the count is 0 or more, so two hides (0 to -2) need two shows.
    int& counter = win32::state().cursorCounter;
    counter += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return counter;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return FALSE;
    return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR, UINT, int, int, UINT) {
    return nullptr;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // IDC_ARROW is a resource number cast to a pointer, so it is compared by value and never read
    // as text.
    if (instance == nullptr && name == IDC_ARROW) return reinterpret_cast<HCURSOR>(&arrowCursor);
    return nullptr;
}

HGDIOBJ WINAPI GetStockObject(int object) {
    if (object < 0 || object >= static_cast<int>(sizeof stockObjects)) return nullptr;
    return reinterpret_cast<HGDIOBJ>(&stockObjects[object]);
}
