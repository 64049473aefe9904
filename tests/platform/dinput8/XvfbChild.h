// Runs a test's body under a virtual X server, as a player's desktop gives input.
//
// A test written as
//     TEST(Suite, Name) {
//         XVFB_TEST_BODY_OR_RUN();   // parent: re-runs this test under xvfb-run and checks it
//         ... body: real X11 window, xdotool input ...
//     }
// runs its body only in the child that xvfb-run starts (SDL on its x11 driver). Without
// xvfb-run or xdotool on the machine the test is skipped with a message saying so.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace xvfb {

inline bool InChild() {
    return std::getenv("BRAKKA_XVFB_CHILD") != nullptr;
}

inline bool HaveCommand(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline std::string SelfPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return buf;
}

// Runs the current test again in a child under xvfb-run; the child's exit status.
inline int RunCurrentTestUnderXvfb() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    std::string cmd = "env BRAKKA_XVFB_CHILD=1 SDL_VIDEODRIVER=x11 xvfb-run -a -s '-screen 0 1024x768x24' '" +
                      SelfPath() + "' --gtest_filter='" + filter + "' 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Output of a shell command (first line, trimmed), e.g. a window id from xdotool.
inline std::string Capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        if (fgets(buf, sizeof buf, p)) out = buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return out;
}

inline int Run(const std::string& cmd) {
    return std::system(cmd.c_str());
}

// The X window id of the window titled exactly `title` (waits for it to be mapped).
inline std::string WindowId(const std::string& title) {
    return Capture("timeout 10 xdotool search --sync --onlyvisible --name '^" + title + "$' 2>/dev/null");
}

// Gives the window the input focus, as a window manager would.
inline bool Focus(const std::string& windowId) {
    return !windowId.empty() && Run("timeout 10 xdotool windowfocus --sync " + windowId) == 0;
}

// Repeats `step` every 10 ms until it returns true or two seconds have passed.
inline bool WaitFor(const std::function<bool()>& step) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        if (step()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return step();
}

}  // namespace xvfb

#define XVFB_TEST_BODY_OR_RUN()                                                                                       \
    do {                                                                                                              \
        if (!xvfb::InChild()) {                                                                                       \
            if (!xvfb::HaveCommand("xvfb-run"))                                                                       \
                GTEST_SKIP() << "xvfb-run is not installed: no X server to take real input";                          \
            if (!xvfb::HaveCommand("xdotool")) GTEST_SKIP() << "xdotool is not installed: no way to give real input"; \
            EXPECT_EQ(xvfb::RunCurrentTestUnderXvfb(), 0) << "the test failed under Xvfb";                            \
            return;                                                                                                   \
        }                                                                                                             \
    } while (0)
