// Windows of the Win32 layer for the tests and benchmarks: a class per name
// with the default window procedure, registered once, and a visible window
// whose first messages are handled, closed at the end of its scope. The
// renderer's Initialize finds its window by class name and title, so the
// class is named after the title unless told otherwise.
#pragma once

#include <windows.h>

#include <set>
#include <string>

namespace testsupport {

inline LRESULT CALLBACK DefaultWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Registers the class once per process; true when it is registered.
inline bool RegisterDefaultClass(const char* className) {
    static std::set<std::string> registered;
    if (registered.count(className)) return true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefaultWindowProc;
    wc.lpszClassName = className;
    if (RegisterClassExA(&wc) == 0) return false;
    registered.insert(className);
    return true;
}

// A window at (0, 0) of the given size, its pending messages dispatched;
// null when it cannot be made.
inline HWND OpenWindow(const char* title, int width, int height, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                       const char* className = nullptr) {
    if (!className) className = title;
    if (!RegisterDefaultClass(className)) return nullptr;
    HWND hwnd = CreateWindowExA(0, className, title, style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return hwnd;
}

class TestWindow {
public:
    TestWindow(const char* title, int width, int height, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
               const char* className = nullptr)
        : hwnd(OpenWindow(title, width, height, style, className)) {}
    ~TestWindow() { Close(); }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    void Close() {
        if (hwnd) DestroyWindow(hwnd);
        hwnd = nullptr;
    }
    HWND hwnd;
};

}  // namespace testsupport
