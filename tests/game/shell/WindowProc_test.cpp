// The window procedure's message table, the game's window class and window.
#include <gtest/gtest.h>

#include <win32_sdl.h>

#include "ShellTestSupport.h"
#include "game/shell/ShellState.h"
#include "game/shell/WindowProc.h"

namespace {

// Runs the real window procedure against a real window with fake game hooks, and checks what it
// does to the shell's process-wide values, the message queue and the hook log. Each test starts
// from a newly created window and an emptied queue. The handle is not kept by the fixture: tests
// reach the window through the global GameWindow. Most checks call WindowProc directly, while the
// closing test goes through post, peek and dispatch.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        InstallFakeHooks();
        // Cleared before the window exists, so that a later true value can only come from creating
        // and showing it.
        WindowActive = false;
        WNDCLASSEXA wc = GameWindowClass(nullptr);
        // The class has to be registered first, since creating a window looks its class up by
        // name.
        ASSERT_NE(RegisterGameWindowClass(wc), 0);
        ASSERT_NE(CreateGameWindow(nullptr, 320, 240), nullptr);
        MSG msg;
        // Creating the window may queue messages; they are thrown away so a test sees only its
        // own.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override { ResetShellState(); }

    // The filter admits WM_QUIT alone, and PM_NOREMOVE leaves it queued, so whoever asks must
    // drain the queue before the next check.
    static bool QuitQueued() {
        MSG msg;
        return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
    }
};

TEST_F(WindowProcTest, MessageTable) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Only the 40003 rows depend on this: the same command reloads in StatePlaying and does
        // nothing in the other three states.
        int32_t appState;
        LRESULT result;
        bool active;  // WindowActive after (it starts true)
        // Each coordinate is an unsigned 16-bit half of lParam, so -1 is stored as 0xFFFF = 65535
        // and -2 as 65534.
        uint32_t mouseX, mouseY;
        bool quit;
        bool reload;
    };
    const Case cases[] = {
        {"activate", WM_ACTIVATE, WA_ACTIVE, 0, 0, 0, true, 0, 0, false, false},
        {"click-activate", WM_ACTIVATE, WA_CLICKACTIVE, 0, 0, 0, true, 0, 0, false, false},
        {"deactivate", WM_ACTIVATE, WA_INACTIVE, 0, 0, 0, false, 0, 0, false, false},
        // Inactive but minimised: the whole wParam is tested, so it stays set.
        {"deactivate minimised", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0, 0, 0, true, 0, 0, false, false},
        {"mouse move", WM_MOUSEMOVE, 0, MAKELPARAM(100, 200), 0, 0, true, 100, 200, false, false},
        {"mouse outside (negative)", WM_MOUSEMOVE, 0, MAKELPARAM(-1, -2), 0, 0, true, 65535, 65534, false, false},
        {"destroy", WM_DESTROY, 0, 0, 0, 1, true, 0, 0, true, false},
        {"quit sent to the window", WM_QUIT, 0, 0, 0, 1, true, 0, 0, true, false},
        {"command 8", WM_COMMAND, 8, 0, 0, 1, true, 0, 0, true, false},
        {"command 8 from a control", WM_COMMAND, MAKEWPARAM(8, 1), 1234, 0, 1, true, 0, 0, true, false},
        {"command 7", WM_COMMAND, 7, 0, 0, 0, true, 0, 0, false, false},
        {"reload during play", WM_COMMAND, 40003, 0, StatePlaying, 0, true, 0, 0, false, true},
        {"reload on the title", WM_COMMAND, 40003, 0, StateTitle, 0, true, 0, 0, false, false},
        {"reload while loading", WM_COMMAND, 40003, 0, StateLoading, 0, true, 0, 0, false, false},
        {"reload on the results", WM_COMMAND, 40003, 0, StateResults, 0, true, 0, 0, false, false},
        {"any other message", WM_PAINT, 0, 0, 0, 0, true, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from the same values, or a quit or mouse position from one row would
        // pass for the next row's result.
        WindowActive = true;
        WindowMouseX = WindowMouseY = 0;
        QuitRequested = false;
        AppState = c.appState;
        hooks().events.clear();
        MSG msg;
        // Removes the WM_QUIT an earlier row may have left, since QuitQueued only peeks.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }

        // Called directly rather than dispatched, so the result can be compared and a queued
        // WM_QUIT must come from the procedure itself.
        EXPECT_EQ(WindowProc(GameWindow, c.message, c.wParam, c.lParam), c.result);
        EXPECT_EQ(WindowActive, c.active);
        EXPECT_EQ(WindowMouseX, c.mouseX);
        EXPECT_EQ(WindowMouseY, c.mouseY);
        EXPECT_EQ(QuitRequested, c.quit);
        EXPECT_EQ(QuitQueued(), c.quit);
        // The size is tested first, so an empty log is never indexed.
        EXPECT_EQ(hooks().events.size() == 1 && hooks().events[0] == "ReloadLevelOne", c.reload);
        EXPECT_EQ(AppState, c.appState);  // the reload leaves the state alone
        // Holds even for the WM_DESTROY row: receiving that message by hand does not destroy the
        // window.
        EXPECT_TRUE(IsWindow(GameWindow));
    }
}

TEST_F(WindowProcTest, ClosingTheWindowDestroysItAndRequestsTheQuit) {
    PostMessageA(GameWindow, WM_CLOSE, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // One dispatch is enough: WM_DESTROY is sent during the destruction instead of waiting in the
    // queue.
    DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindow(GameWindow));
    EXPECT_TRUE(QuitRequested);
    EXPECT_TRUE(QuitQueued());
}

TEST_F(WindowProcTest, WindowClassAndWindow) {
    const WNDCLASSEXA wc = GameWindowClass(nullptr);
    EXPECT_EQ(wc.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(wc.style, 0u);
    EXPECT_EQ(wc.lpfnWndProc, &WindowProc);
    EXPECT_EQ(wc.cbClsExtra, 0);
    EXPECT_EQ(wc.cbWndExtra, 0);
    EXPECT_STREQ(wc.lpszClassName, "Brakka");
    EXPECT_EQ(wc.hIcon, nullptr);  // the program carries no icon 103
    EXPECT_NE(wc.hCursor, nullptr);

    // Showing the new window activated it.
    EXPECT_TRUE(WindowActive);
    RECT r{};
    // The requested 320 x 240 is the client area, without any frame or title bar.
    ASSERT_TRUE(GetClientRect(GameWindow, &r));
    EXPECT_EQ(r.right - r.left, 320);
    EXPECT_EQ(r.bottom - r.top, 240);
    SDL_Window* sdl = Win32_GetSDLWindow(GameWindow);
    ASSERT_NE(sdl, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Brakka");
    // SDL needs this flag at creation for an OpenGL context to be made on the window.
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL, 0u);
}

TEST_F(WindowProcTest, TheBackEndFindsTheGameWindowByItsTitle) {
    EXPECT_EQ(FindWindowA("Brakka", "Brakka"), GameWindow);
    // Literals and constants must both match, so changing a constant alone fails here.
    EXPECT_EQ(FindWindowA(kWindowClassName, kWindowTitle), GameWindow);
    // A matching class is not enough when the title differs.
    EXPECT_EQ(FindWindowA("Brakka", "Other"), nullptr);
    DestroyWindow(GameWindow);
    EXPECT_EQ(FindWindowA("Brakka", "Brakka"), nullptr);
}

}  // namespace
