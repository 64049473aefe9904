/*
 * Makes the game's window and turns its messages into the shared values that the frame loop reads.
 * The class filled in by GameWindowClass must be registered before CreateGameWindow, which refers
 * to it by name. From then on Windows calls the window procedure, which only records most events
 * but runs the level reload directly.
 */
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

#include "game/shell/GameLoop.h"

namespace {

LRESULT RequestQuit() {
    QuitRequested = true;
    PostQuitMessage(0);
    // The caller returns this at once, so these messages never reach DefWindowProcA.
    return 1;
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            WindowActive = static_cast<DWORD>(wParam) != 0;
            break;
        case WM_MOUSEMOVE:
            WindowMouseX = LOWORD(lParam);
            WindowMouseY = HIWORD(lParam);
            break;
        case WM_DESTROY:
        case WM_QUIT:
            return RequestQuit();
        case WM_COMMAND:
            if (LOWORD(wParam) == kCommandQuit) return RequestQuit();
            // The debug reload rebuilds level 1 under the running play state; with no
            // level in play there is no scene state for it to work on.
            if (LOWORD(wParam) == kCommandReloadLevel1 && AppState == StatePlaying) GameHooks.ReloadLevelOne();
            // After a reload, or for an unknown command, the message still goes on to
            // DefWindowProcA.
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

WNDCLASSEXA GameWindowClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = 0;
    wc.lpfnWndProc = WindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(103), IMAGE_ICON, 32, 32, LR_DEFAULTSIZE));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A stock brush belongs to the system and needs no deletion.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = MAKEINTRESOURCEA(101);
    wc.lpszClassName = kWindowClassName;
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(103), IMAGE_ICON, 16, 16, LR_DEFAULTSIZE));
    return wc;
}

ATOM RegisterGameWindowClass(const WNDCLASSEXA& windowClass) {
    return RegisterClassExA(&windowClass);
}

HWND CreateGameWindow(HINSTANCE instance, uint32_t width, uint32_t height) {
    // Windows calls WindowProc during this call, before GameWindow is assigned; the procedure
    // therefore works with its own window parameter.
    GameWindow = CreateWindowExA(0, kWindowClassName, kWindowTitle, kWindowStyle, 0, 0, static_cast<int>(width),
                                 static_cast<int>(height), nullptr, nullptr, instance, nullptr);
    if (!GameWindow) return nullptr;
    ShowWindow(GameWindow, SW_SHOW);
    UpdateWindow(GameWindow);
    return GameWindow;
}
