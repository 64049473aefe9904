// The game's window class and window ("Brakka" as class name and title: the
// back end finds the window by it) and the window procedure, which records
// activation, the mouse position and the quit request for the frame loop.
#pragma once

#include <cstdint>

#include <windows.h>

constexpr const char* kWindowClassName = "Brakka";
constexpr const char* kWindowTitle = "Brakka";
constexpr DWORD kWindowStyle = 0x10CF0000;    // WS_OVERLAPPEDWINDOW | WS_VISIBLE
constexpr WORD kCommandQuit = 8;              // WM_COMMAND: quit
constexpr WORD kCommandReloadLevel1 = 40003;  // WM_COMMAND: debug reload of level 1

// WM_ACTIVATE: WindowActive := wParam != 0. WM_MOUSEMOVE: WindowMouseX/Y :=
// the low and high 16 bits of lParam. WM_DESTROY, WM_QUIT and WM_COMMAND 8:
// QuitRequested, PostQuitMessage(0), result 1. WM_COMMAND 40003 reloads level
// 1 in place, only while a level is played (AppState 2). Everything else goes
// to DefWindowProcA.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window class of the game for the module.
WNDCLASSEXA GameWindowClass(HINSTANCE instance);

// Registers the class and makes the window (outer size width x height at
// (0, 0)), shows and updates it and stores it in GameWindow. Null on failure.
ATOM RegisterGameWindowClass(const WNDCLASSEXA& windowClass);
HWND CreateGameWindow(HINSTANCE instance, uint32_t width, uint32_t height);
