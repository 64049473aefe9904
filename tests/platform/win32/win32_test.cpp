// The Win32 stand-in over SDL2 (offscreen driver) and dlopen.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <win32_sdl.h>
#include <windows.h>

#include "SdlEvents.h"

namespace fs = std::filesystem;

namespace {

// One call of RecordingProc. Entries stay in call order, so a test can check the sequence of
// messages as well as their kinds.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Shared by the whole test program and emptied in SetUp. A sent message lands here during the call
// that sends it; a queued one lands here once DispatchMessageA hands it over, so a message that is
// peeked but not dispatched leaves no entry.
std::vector<Received> received;
// The answer to the next WM_CREATE: 0 lets the creation go on, -1 makes CreateWindowExA give null.
// SetUp puts it back to 0, so a test that refuses creation does not affect the next one.
LRESULT createResult = 0;

LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    received.push_back({w, m, wp, lp});
    // Answered here without DefWindowProcA, so that the test decides whether the window comes into
    // being. The message is recorded first, even when creation is then refused.
    if (m == WM_CREATE) return createResult;
    // The default handling is part of what is tested: WM_CLOSE has to reach DefWindowProcA for the
    // window to be destroyed.
    return DefWindowProcA(w, m, wp, lp);
}

// Fills in just what registration checks and leaves the rest zero. The structure holds the
// caller's pointer to the name, so the name must live at least until RegisterClassExA has run; the
// tests pass literals.
WNDCLASSEXA ClassNamed(const char* name) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = name;
    return wc;
}

// The layer's windows, classes and message queue belong to the process, so the fixture shuts the
// layer down on both sides of a test. A test body starts with one registered class, TestClass, and
// no windows.
class Win32Test : public ::testing::Test {
protected:
    void SetUp() override {
        Win32_Shutdown();
        // Cleared after the shutdown, so that anything the window procedure records while old
        // windows go is dropped too.
        received.clear();
        createResult = 0;
        WNDCLASSEXA wc = ClassNamed("TestClass");
        // The shutdown forgets the classes, otherwise this would be refused as a duplicate from
        // the second test on. A failure here keeps the test body from running.
        ASSERT_NE(RegisterClassExA(&wc), 0);
    }
    void TearDown() override { Win32_Shutdown(); }

    // Gives null when the class is missing or WM_CREATE was refused, so callers check it. The
    // default style has WS_VISIBLE, which makes the new window the active one; leave it out for a
    // window that starts hidden.
    HWND Make(const char* title, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, int w = 320, int h = 200) {
        return CreateWindowExA(0, "TestClass", title, style, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    // Ends the video, sets the variable `name` to `value` (unset when null)
    // and starts the video again with a window: what `name` then holds. The
    // variable is unset afterwards.
    std::string VariableAfterVideoStartWith(const char* name, const char* value) {
        // The variables matter at the video's start, and making a window is what starts it. So the
        // order is shutdown, variable, window; with the video still running the new value would go
        // unseen.
        Win32_Shutdown();
        WNDCLASSEXA wc = ClassNamed("TestClass");
        if (RegisterClassExA(&wc) == 0) return "(the window class was refused)";
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
        HWND w = Make("Variables");
        const char* now = std::getenv(name);
        // Copied into a string before the unsetenv below, which may end the life of the text
        // getenv points to. The words in brackets tell a failed window from a variable that was
        // not set.
        std::string held = !w ? "(no window)" : now ? now : "(unset)";
        if (w) DestroyWindow(w);
        unsetenv(name);
        return held;
    }
    // Throws away what is queued, without dispatching it, so that RecordingProc does not see it.
    // Tests call it after making windows, to count messages from an empty queue.
    static void Drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Compares handle values and nothing more, so it also works for a window that has been
    // destroyed, as the close test needs.
    static std::vector<UINT> MessagesTo(HWND w) {
        std::vector<UINT> out;
        for (const Received& r : received)
            if (r.window == w) out.push_back(r.message);
        return out;
    }
    static SDL_Event WindowEvent(HWND w, Uint8 which) { return testsupport::WindowEvent(w, which); }
};

TEST_F(Win32Test, ClassRegistration) {
    // SetUp has already registered TestClass, which makes this a duplicate.
    WNDCLASSEXA wc = ClassNamed("testclass");
    EXPECT_EQ(RegisterClassExA(&wc), 0);  // names compare without case
    WNDCLASSEXA small = ClassNamed("Other");
    // The rest of this class is valid, so the refusal can come from the wrong structure size
    // alone.
    small.cbSize = 48;
    EXPECT_EQ(RegisterClassExA(&small), 0);
    // The name Other is still free, as the registration above failed; here the missing window
    // procedure is the one cause.
    WNDCLASSEXA noProc = ClassNamed("Other");
    noProc.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassExA(&noProc), 0);

    HWND w = Make("A");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(UnregisterClassA("TestClass", nullptr));  // a window of it exists
    DestroyWindow(w);
    // The same call was refused while the window lived. It works once the window is gone, and the
    // next line shows that the class can be removed just once.
    EXPECT_TRUE(UnregisterClassA("TESTCLASS", nullptr));
    EXPECT_FALSE(UnregisterClassA("TestClass", nullptr));
    EXPECT_EQ(Make("B"), nullptr);  // no such class any more
}

TEST_F(Win32Test, WindowIsAnOpenGLWindowWithTheGameAttributes) {
    // A size other than Make's default of 320 by 200, so the client rectangle checked at the end
    // must come from this call.
    HWND w = Make("GL", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 256, 128);
    ASSERT_NE(w, nullptr);
    SDL_Window* sdl = Win32_GetSDLWindow(w);
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(Win32_GetWindowFromSDL(sdl), w);
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL, 0u);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl), "GL");

    // SDL answers the attribute questions below from the current context, so one has to exist
    // first. Creating it also makes it current.
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    int depth = 0, stencil = 0, doubleBuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    // SDL's offscreen driver draws into a single-buffered surface; a display gets two.
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen") {
        EXPECT_EQ(doubleBuffer, 1);
    }
    // The stencil is asked of GL itself as well, besides SDL's answer.
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    EXPECT_GE(stencilBits, 8);
    // The fixed-function pipeline of the compatibility profile is there.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A core profile has no matrix stack and would leave GL_INVALID_OPERATION here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    SDL_GL_DeleteContext(context);

    RECT r{};
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // The size given to CreateWindowExA comes back whole as the client area; no room is taken off
    // for a frame or title, even with WS_OVERLAPPEDWINDOW.
    EXPECT_EQ(r.right, 256);
    EXPECT_EQ(r.bottom, 128);
}

// Threads of Mesa's software rasteriser in this process.
int SoftwareRasterThreads() {
    int n = 0;
    // Linux keeps one folder per thread here, and its comm file holds the thread's name. The count
    // is a snapshot: a thread that ends during the walk has no file left to open and is passed
    // over.
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::FILE* f = std::fopen((task.path() / "comm").c_str(), "r");
        if (!f) continue;
        char name[64] = "";
        // Compares the first nine characters, so llvmpipe-0 and llvmpipe-12 both count.
        if (std::fgets(name, sizeof name, f) && std::strncmp(name, "llvmpipe-", 9) == 0) ++n;
        std::fclose(f);
    }
    return n;
}

// The rasteriser reads its thread count once per process, when the first GL
// window is made, and an earlier test of this program has made one already.
// So the check runs in a fresh copy of this program that runs this test alone,
// with no count in its environment.
TEST_F(Win32Test, SoftwareRasteriserGetsAtMostFourThreadsUnlessTheUserChoseACount) {
    const char* kFresh = "BRAKKA_WIN32_TEST_FRESH";
    // Without the marker this is the outer run: it starts the copy, takes over its result and
    // returns. With the marker set, the copy skips this block and does the real check, which also
    // stops it from starting copies of its own.
    if (!std::getenv(kFresh)) {
        // Read from the link, so the path holds whatever name or working folder the program was
        // started with.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string filter =
            "--gtest_filter=Win32Test.SoftwareRasteriserGetsAtMostFourThreadsUnlessTheUserChoseACount";
        // Text still buffered would be lost to the child at exec and come out after the child's
        // own output in the parent; flushing keeps the log in order.
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Done after the fork, so the parent's environment stays as it was for later tests.
            unsetenv("LP_NUM_THREADS");
            setenv(kFresh, "1", 1);
            execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
            // Reached when execl failed. _exit leaves without running the exit handlers and
            // destructors inherited from the parent, and 127 makes the parent's status check fail.
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "the fresh copy ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the fresh copy's check failed (its output is above)";
        return;
    }
    // The variable must still be unset after SetUp, so that the value found below is known to come
    // from making the window.
    ASSERT_EQ(std::getenv("LP_NUM_THREADS"), nullptr);
    HWND w = Make("Threads");
    ASSERT_NE(w, nullptr);
    const char* now = std::getenv("LP_NUM_THREADS");
    ASSERT_NE(now, nullptr);
    const int processors = SDL_GetCPUCount();
    // With 2 processors the count is 2, with 16 it is 4, and a count below 1 also gives 4.
    const int expected = processors >= 1 && processors < 4 ? processors : 4;
    EXPECT_STREQ(now, std::to_string(expected).c_str());
    SDL_GLContext context = SDL_GL_CreateContext(Win32_GetSDLWindow(w));
    ASSERT_NE(context, nullptr) << SDL_GetError();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The threads belong to Mesa's software renderer; on another renderer there is nothing to
    // count. The context comes first, since the rasteriser is not running before it.
    if (renderer && std::strstr(renderer, "llvmpipe")) {
        EXPECT_EQ(SoftwareRasterThreads(), expected);
    }
    SDL_GL_DeleteContext(context);
    DestroyWindow(w);

    // A count set before the video starts again is left as it is.
    EXPECT_EQ(VariableAfterVideoStartWith("LP_NUM_THREADS", "5"), "5");
}

// Xlib reads the compose table named by XCOMPOSEFILE when SDL opens its
// input method at the video's start: the game takes no text, so the video
// starts with an empty table, unless the user named one.
TEST_F(Win32Test, VideoStartsWithoutAComposeTableUnlessTheUserNamedOne) {
    EXPECT_EQ(VariableAfterVideoStartWith("XCOMPOSEFILE", nullptr), "/dev/null");
    const char* named = "/usr/share/X11/locale/en_US.UTF-8/Compose";
    // The check reads the variable and not the table, so the test itself does not depend on that
    // file being there.
    EXPECT_EQ(VariableAfterVideoStartWith("XCOMPOSEFILE", named), named);
}

TEST_F(Win32Test, CreationSendsCreateAndActivatesAVisibleWindow) {
    HWND w = Make("A");
    ASSERT_NE(w, nullptr);
    // Both messages arrive during CreateWindowExA, without a peek or dispatch, and in this order.
    EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_CREATE, WM_ACTIVATE}));
    EXPECT_EQ(received.back().wParam, static_cast<WPARAM>(WA_ACTIVE));
    EXPECT_EQ(Win32_GetActiveWindow(), w);

    HWND hidden = Make("B", WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(MessagesTo(hidden), std::vector<UINT>{WM_CREATE});
    // ShowWindow tells whether the window was visible before, not whether the call worked: false
    // here, true when the same call is made again below.
    EXPECT_FALSE(ShowWindow(hidden, SW_SHOW));  // was not visible
    // Showing activates it, and the window that was active hears of it.
    EXPECT_EQ(MessagesTo(hidden), (std::vector<UINT>{WM_CREATE, WM_ACTIVATE}));
    // The second WM_ACTIVATE for this window is the one that tells it another window has taken
    // over.
    EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_CREATE, WM_ACTIVATE, WM_ACTIVATE}));
    EXPECT_EQ(Win32_GetActiveWindow(), hidden);
    EXPECT_TRUE(ShowWindow(hidden, SW_SHOW));
    EXPECT_TRUE(UpdateWindow(hidden));

    createResult = -1;
    EXPECT_EQ(Make("refused"), nullptr);
    // A refused window must leave no entry behind, or a later search would find a handle that was
    // not given out.
    EXPECT_EQ(FindWindowA(nullptr, "refused"), nullptr);
}

TEST_F(Win32Test, FindWindowSearchesTheWindowsMadeHere) {
    HWND a = Make("Brakka");
    HWND b = Make("Other");
    EXPECT_EQ(FindWindowA("TestClass", "Brakka"), a);
    // Title and class name are both compared without case. A null class name, as on the next line,
    // matches windows of any class.
    EXPECT_EQ(FindWindowA("testclass", "brakka"), a);
    EXPECT_EQ(FindWindowA(nullptr, "Other"), b);
    EXPECT_EQ(FindWindowA("NoClass", "Brakka"), nullptr);
    EXPECT_EQ(FindWindowA("TestClass", "Missing"), nullptr);
    DestroyWindow(a);
    EXPECT_EQ(FindWindowA("TestClass", "Brakka"), nullptr);
    // A handle may still be asked about after its window is gone: the answers are false and null.
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(Win32_GetSDLWindow(a), nullptr);
}

TEST_F(Win32Test, PeekTakesAtMostOneMessageAndNeverBlocks) {
    HWND w = Make("A");
    Drain();
    MSG m{};
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // empty: returns at once
    PostMessageA(w, WM_USER + 1, 1, 2);
    // A message without a window goes into the same queue and keeps its place among the others.
    PostMessageA(nullptr, WM_USER + 2, 3, 4);
    PostQuitMessage(5);
    EXPECT_EQ(Win32_QueuedMessageCount(), 3u);

    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 1u);
    // PM_NOREMOVE only looks: the count is still 3, and the next peek gives the same message
    // again.
    EXPECT_EQ(Win32_QueuedMessageCount(), 3u);

    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.message, WM_USER + 1u);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
    EXPECT_EQ(Win32_QueuedMessageCount(), 2u);
    // A range filter; WM_QUIT passes every filter.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE) && m.message != WM_QUIT);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_USER + 2u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    // The exit code given to PostQuitMessage travels in wParam. The quit message counted as one of
    // the three above and comes out after the two posted before it.
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(DispatchMessageA(&m), 0);  // no window: goes nowhere
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32Test, WaitMessageLeavesTheMessageQueued) {
    HWND w = Make("A");
    Drain();
    PostMessageA(w, WM_USER, 0, 0);
    // Returns at once because a message is already waiting, and leaves taking it to PeekMessageA.
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(Win32_QueuedMessageCount(), 1u);
}

TEST_F(Win32Test, WaitMessageBlocksUntilAnEventArrives) {
    HWND w = Make("A");
    Drain();
    SDL_Event close = WindowEvent(w, SDL_WINDOWEVENT_CLOSE);
    // The thread works on its own copy of the event; mutable is needed because SDL_PushEvent takes
    // a pointer to non-const.
    std::thread later([close]() mutable {
        // Gives the main thread time to be inside WaitMessage before the event comes. Should the
        // push win the race, the test still passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        SDL_PushEvent(&close);
    });
    EXPECT_TRUE(WaitMessage());
    later.join();
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(m.hwnd, w);
}

TEST_F(Win32Test, SdlEventsBecomeWindowMessages) {
    HWND w = Make("A");
    Drain();
    received.clear();

    SDL_Event lost = WindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_PushEvent(&lost);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(WA_INACTIVE));
    // The active window has changed although nothing was dispatched: the layer updates it while
    // turning the SDL event into a message.
    EXPECT_EQ(Win32_GetActiveWindow(), nullptr);

    SDL_Event gained = WindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED);
    // SDL copies the event into its queue, so the same variable can be pushed twice.
    SDL_PushEvent(&gained);
    SDL_PushEvent(&gained);  // a second gain while active says nothing
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(WA_ACTIVE));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

    // Mouse motion: the newest position replaces a move still queued.
    testsupport::PushMouseMove(w, 10, 20);
    testsupport::PushMouseMove(w, 30, 40);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
    // lParam packs x in the low 16 bits and y in the high ones: 30 + 40 * 65536 = 2621470. The
    // move to 10, 20 is gone, as the empty peek below confirms.
    EXPECT_EQ(LOWORD(m.lParam), 30);
    EXPECT_EQ(HIWORD(m.lParam), 40);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32Test, CloseRequestGoesThroughCloseThenDestroy) {
    HWND w = Make("A");
    Drain();
    received.clear();
    SDL_Event close = WindowEvent(w, SDL_WINDOWEVENT_CLOSE);
    SDL_PushEvent(&close);
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // SDL adds it when the last window is asked to close
    SDL_PushEvent(&quit);
    MSG m{};
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(Win32_QueuedMessageCount(), 0u);  // one close, not two
    // Dispatching runs the whole chain: RecordingProc notes WM_CLOSE, DefWindowProcA destroys the
    // window, and that sends WM_DESTROY back to RecordingProc before the call returns.
    DispatchMessageA(&m);
    EXPECT_EQ(MessagesTo(w), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(Win32Test, DestroyingAWindowDropsItsQueuedMessages) {
    HWND a = Make("A");
    HWND b = Make("B");
    Drain();
    PostMessageA(a, WM_USER, 0, 0);
    PostMessageA(b, WM_USER, 0, 0);
    DestroyWindow(a);
    // The message left is the one for b.
    EXPECT_EQ(Win32_QueuedMessageCount(), 1u);
    EXPECT_FALSE(PostMessageA(a, WM_USER, 0, 0));
    // For a window that is gone, posting reports failure and sending gives 0, without a call to
    // its procedure.
    EXPECT_EQ(SendMessageA(a, WM_USER, 0, 0), 0);
}

// A kept SDL window outlives its handle until the last holder lets go; one
// nobody keeps goes with the handle, as does one whose holders all let go
// while the handle was still open.
TEST_F(Win32Test, KeptSdlWindowOutlivesItsHandleUntilTheLastHolderLetsGo) {
    struct Case {
        const char* name;
        int holders;
        int releasedBeforeDestroy;
    };
    // The holders left when the handle closes are holders minus releasedBeforeDestroy: 0, 1, 2 and
    // 0. With 0 left DestroyWindow ends the SDL window at once; with 2 it takes two more releases.
    const Case cases[] = {{"not kept", 0, 0}, {"kept once", 1, 0}, {"kept twice", 2, 0}, {"let go while open", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = Make("Kept");
        ASSERT_NE(w, nullptr);
        SDL_Window* sdl = Win32_GetSDLWindow(w);
        // Noted while the window lives, since SDL can be asked by number later, when the pointer
        // may no longer be followed.
        const Uint32 id = SDL_GetWindowID(sdl);
        // Each call adds a holder and must be matched by one Win32_ReleaseSDLWindow; it gives the
        // same SDL window each time.
        for (int i = 0; i < c.holders; ++i) EXPECT_EQ(Win32_RetainSDLWindow(w), sdl);
        for (int i = 0; i < c.releasedBeforeDestroy; ++i) Win32_ReleaseSDLWindow(sdl);
        EXPECT_EQ(SDL_GetWindowFromID(id), sdl);  // letting go of an open window leaves it
        const int left = c.holders - c.releasedBeforeDestroy;
        // This asks whether somebody holds the window, not whether it exists: an open window
        // nobody keeps gives false.
        EXPECT_EQ(Win32_RetainedWindowAlive(sdl), left > 0);

        ASSERT_TRUE(DestroyWindow(w));
        EXPECT_FALSE(IsWindow(w));
        EXPECT_EQ(Win32_GetSDLWindow(w), nullptr);
        // The link from SDL window to handle is cut in DestroyWindow, even while holders keep the
        // SDL window itself.
        EXPECT_EQ(Win32_GetWindowFromSDL(sdl), nullptr);
        EXPECT_EQ(Win32_RetainSDLWindow(w), nullptr);  // a handle that is gone keeps nothing
        for (int i = 0; i < left; ++i) {
            ASSERT_EQ(SDL_GetWindowFromID(id), sdl) << "destroyed with " << left - i << " holders left";
            EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
            EXPECT_TRUE(Win32_RetainedWindowAlive(sdl));
            Win32_ReleaseSDLWindow(sdl);
        }
        EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
        EXPECT_FALSE(Win32_RetainedWindowAlive(sdl));
    }
}

// A GL context on a kept window stays current and usable after DestroyWindow:
// SDL would otherwise drop it and unload its GL library with the last GL
// window.
TEST_F(Win32Test, GlContextOnAKeptWindowStaysUsableAfterDestroyWindow) {
    HWND w = Make("GL");
    // Kept before the context is made and well before DestroyWindow; a handle that is gone can no
    // longer be kept.
    SDL_Window* sdl = Win32_RetainSDLWindow(w);
    ASSERT_NE(sdl, nullptr);
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(sdl, context), 0);
    // Taken through SDL's loader, so the pointer leads into the GL library SDL loaded. Were that
    // library unloaded with the window, the call after DestroyWindow would go through a dead
    // pointer.
    auto getString = reinterpret_cast<const GLubyte* (*)(GLenum)>(SDL_GL_GetProcAddress("glGetString"));
    ASSERT_NE(getString, nullptr);

    DestroyWindow(w);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    ASSERT_EQ(SDL_GL_MakeCurrent(sdl, context), 0);
    EXPECT_NE(getString(GL_VERSION), nullptr);
    // The context goes first, because letting go of the last hold destroys the window it belongs
    // to.
    SDL_GL_DeleteContext(context);
    Win32_ReleaseSDLWindow(sdl);
}

// SDL's video ending destroys a kept window too; letting go of it afterwards,
// with SDL's video started again and new windows about, touches nothing.
TEST_F(Win32Test, KeptWindowThatSdlDestroyedIsLeftAlone) {
    HWND w = Make("A");
    SDL_Window* sdl = Win32_RetainSDLWindow(w);
    ASSERT_NE(sdl, nullptr);
    Win32_Shutdown();                           // the window is hidden and left to its holder...
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));  // ...but SDL's video ended, and took it along
    EXPECT_FALSE(Win32_RetainedWindowAlive(sdl));
    WNDCLASSEXA wc = ClassNamed("TestClass");
    ASSERT_NE(RegisterClassExA(&wc), 0);
    HWND again = Make("B");
    ASSERT_NE(again, nullptr);
    // Emptied so that an error SDL reports for an unknown window during the release below shows
    // up.
    SDL_ClearError();
    Win32_ReleaseSDLWindow(sdl);
    EXPECT_STREQ(SDL_GetError(), "") << "the gone window was handed to SDL";
    // The new window may lie at the address the old one had, so a release that went by the pointer
    // alone could destroy it.
    EXPECT_TRUE(IsWindow(again));
    EXPECT_NE(SDL_GetWindowFromID(SDL_GetWindowID(Win32_GetSDLWindow(again))), nullptr);
}

TEST_F(Win32Test, EventObserversSeeEveryEvent) {
    HWND w = Make("A");
    Drain();
    int seen = 0;
    // The observer is a plain function and a pointer, so seen must outlive its registration; the
    // observer is removed before the test returns.
    const int id = Win32_AddEventObserver(
        [](const SDL_Event& e, void* user) {
            if (e.type == SDL_USEREVENT) ++*static_cast<int*>(user);
        },
        &seen);
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    SDL_PushEvent(&user);
    Win32_PumpEvents();
    EXPECT_EQ(seen, 1);
    Win32_RemoveEventObserver(id);
    SDL_PushEvent(&user);
    MSG m;
    // The peek reads SDL's events as well, so the second push is taken in here; an observer still
    // registered would bring the count to 2.
    PeekMessageA(&m, w, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(seen, 1);
}

TEST_F(Win32Test, MessageBoxWritesToStandardErrorWithoutWaiting) {
    ::testing::internal::CaptureStderr();
    // The answer is IDOK at once, with nobody to press a button. The text goes out as caption,
    // colon, message and a line end.
    EXPECT_EQ(MessageBoxA(nullptr, "Loading QuorvelD3D.dll Failed", "Quorvel - Error", MB_ICONERROR), IDOK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Quorvel - Error: Loading QuorvelD3D.dll Failed\n");
}

TEST_F(Win32Test, ClockSleepAndCursor) {
    const DWORD before = timeGetTime();
    Sleep(20);
    // The cast keeps the subtraction in 32 bits, so it stays right when the clock wraps: from
    // 0xFFFFFFF0 to 0x10 gives 32.
    EXPECT_GE(static_cast<DWORD>(timeGetTime() - before), 20u);

    // ShowCursor keeps a count and returns the new value. It starts at 0, and the calls balance,
    // so the test leaves it at 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST_F(Win32Test, StockResources) {
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    // An image asked for by resource number gives null, unlike the stock cursor and brush above.
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(103), IMAGE_ICON, 32, 32, LR_DEFAULTSIZE), nullptr);
}

// ---------------------------------------------------------------------------
// Libraries
// ---------------------------------------------------------------------------

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's name over the six X's, so this must be a writable array and
        // not a pointer to a literal. The result is copied into dir before the array goes.
        char pattern[] = "/tmp/brakka-win32-XXXXXX";
        dir = mkdtemp(pattern);
        previous = fs::current_path();
        // The working folder belongs to the whole process, and LoadLibraryA looks there first; a
        // fresh, empty one makes each test decide what can be found.
        fs::current_path(dir);
    }
    void TearDown() override {
        // Gone back before the folder is removed, or the process would be left standing in a
        // deleted one.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    // Gives -1 when the function is not found, which cannot be mistaken for the fixture's 42.
    static int Answer(HMODULE m) {
        auto fn = reinterpret_cast<int (*)()>(GetProcAddress(m, "Win32FixtureAnswer"));
        return fn ? fn() : -1;
    }
    std::string dir;
    fs::path previous;
};

TEST_F(LibraryTest, DllNameLoadsTheSharedObjectOfTheWorkingDirectory) {
    // The file on disk ends in .so while the tests ask for .dll: the layer swaps the ending,
    // whatever its case.
    fs::copy_file(WIN32_FIXTURE, dir + "/Answer.so");
    HMODULE m = LoadLibraryA("Answer.dll");
    ASSERT_NE(m, nullptr) << Win32_LastLoadError();
    EXPECT_EQ(Answer(m), 42);
    EXPECT_EQ(GetProcAddress(m, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetModuleHandleA("Answer.dll"), m);
    EXPECT_EQ(LoadLibraryA("Answer.DLL"), m);  // the same library again
    // The library was loaded twice, so it is freed twice, although both loads gave the same
    // handle.
    FreeLibrary(m);
    FreeLibrary(m);
}

TEST_F(LibraryTest, ThenTheProgramsDirectory) {
    // The fixture is built beside the test program, not in the working folder.
    HMODULE m = LoadLibraryA("Win32Fixture.dll");
    ASSERT_NE(m, nullptr) << Win32_LastLoadError();
    EXPECT_EQ(Answer(m), 42);
}

TEST_F(LibraryTest, MissingOrBrokenLibrary) {
    EXPECT_EQ(LoadLibraryA("Missing.dll"), nullptr);
    // The error names the file that was looked for, after the ending was swapped.
    EXPECT_NE(std::string(Win32_LastLoadError()).find("Missing.so"), std::string::npos);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    {
        std::FILE* f = std::fopen("Broken.so", "wb");
        std::fputs("not a library", f);
        // Closed before the load, so that the text is on disk: the library is then found but
        // refused, unlike the missing one above.
        std::fclose(f);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadLibraryA("Broken.dll"), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("LoadLibraryA"), std::string::npos);
    EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST_F(LibraryTest, SameNameInAnotherFolderIsAnotherLibrary) {
    fs::copy_file(WIN32_FIXTURE, dir + "/Same.so");
    HMODULE first = LoadLibraryA("Same.dll");
    ASSERT_NE(first, nullptr);
    const std::string other = dir + "/other";
    fs::create_directory(other);
    fs::copy_file(WIN32_FIXTURE, other + "/Same.so");
    fs::current_path(other);
    HMODULE second = LoadLibraryA("Same.dll");
    ASSERT_NE(second, nullptr);
    // The two files have the same content and the same bare name, so what tells them apart is the
    // folder. A layer that remembered libraries by bare name would give the first handle again.
    EXPECT_NE(first, second);
}

TEST_F(LibraryTest, ProgramHandle) {
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

namespace {

TEST_F(Win32Test, FocusFollowsActivationWithoutADesktop) {
    HWND a = Make("A");
    ASSERT_NE(a, nullptr);
    // On a real desktop the window manager decides about focus, so these results hold just for the
    // offscreen driver.
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen") GTEST_SKIP() << "needs SDL's offscreen driver";
    EXPECT_TRUE(Win32_WindowHasFocus(a));
    HWND b = Make("B");
    EXPECT_FALSE(Win32_WindowHasFocus(a));
    EXPECT_TRUE(Win32_WindowHasFocus(b));
    DestroyWindow(b);
    // Asking about a destroyed window gives false, though it had the focus until then.
    EXPECT_FALSE(Win32_WindowHasFocus(b));
}

}  // namespace

namespace {

TEST_F(Win32Test, AnotherCopyOfTheLayerSeesTheSameWindows) {
    HWND w = Make("Brakka");
    ASSERT_NE(w, nullptr);
    HMODULE copy = LoadLibraryA(WIN32_SECOND_COPY);
    ASSERT_NE(copy, nullptr) << Win32_LastLoadError();
    auto address = reinterpret_cast<void* (*)()>(GetProcAddress(copy, "SecondCopyFindAddress"));
    auto find = reinterpret_cast<HWND (*)(const char*, const char*)>(GetProcAddress(copy, "SecondCopyFind"));
    auto sdl = reinterpret_cast<SDL_Window* (*)(HWND)>(GetProcAddress(copy, "SecondCopySDLWindow"));
    auto focus = reinterpret_cast<bool (*)(HWND)>(GetProcAddress(copy, "SecondCopyHasFocus"));
    auto width = reinterpret_cast<LONG (*)(HWND)>(GetProcAddress(copy, "SecondCopyClientWidth"));
    ASSERT_TRUE(address && find && sdl && focus && width);
    // If the dynamic linker had tied the library's calls to the program's own FindWindowA, the
    // checks below would pass without showing anything about a second copy.
    ASSERT_NE(address(), reinterpret_cast<void*>(&FindWindowA));  // truly a second copy

    EXPECT_EQ(find("TestClass", "Brakka"), w);
    EXPECT_EQ(sdl(w), Win32_GetSDLWindow(w));
    EXPECT_EQ(focus(w), Win32_WindowHasFocus(w));
    // Make's default width, read through the other copy's GetClientRect.
    EXPECT_EQ(width(w), 320);
    DestroyWindow(w);
    // Destroyed through this copy and gone for the other, so the second copy does not work from a
    // list of its own.
    EXPECT_EQ(find("TestClass", "Brakka"), nullptr);
}

}  // namespace
