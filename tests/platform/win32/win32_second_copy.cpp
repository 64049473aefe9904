// A library with its own copy of the Win32 layer, as the back end has one:
// what it sees of the windows the program made.
#include <win32_sdl.h>
#include <windows.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT HWND SecondCopyFind(const char* className, const char* title) {
    return FindWindowA(className, title);
}
EXPORT SDL_Window* SecondCopySDLWindow(HWND window) {
    return Win32_GetSDLWindow(window);
}
EXPORT bool SecondCopyHasFocus(HWND window) {
    return Win32_WindowHasFocus(window);
}
EXPORT LONG SecondCopyClientWidth(HWND window) {
    RECT r{0, 0, 0, 0};
    GetClientRect(window, &r);
    return r.right;
}
// The address of this copy's FindWindowA, to show that it is a copy.
EXPORT void* SecondCopyFindAddress() {
    return reinterpret_cast<void*>(&FindWindowA);
}
