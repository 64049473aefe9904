#pragma once
// Running a piece of a test in a child process, for two cases a test cannot
// show in its own process:
// - a call that may wait for ever (an open of a FIFO nobody writes to): the
//   child is killed after a time limit, and the test sees that it never
//   ended instead of hanging itself;
// - a call that must meet the file modes as an ordinary user does: root
//   reads and replaces files whatever their modes, so when the test runs as
//   root the child takes the ids of "nobody" first.
// The child's exit status carries its result back; what it writes to the
// standard streams goes where the test's own output goes (a captured
// standard error included).

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

constexpr uid_t kNobodyId = 65534;

struct ChildOutcome {
    bool finished = false;  // the child ended by itself within the limit
    bool exited = false;    // ... by calling exit (not by a signal)
    int status = -1;        // the exit status when it exited
};

// True when the test runs as root and RunInChild's unprivileged child takes
// the ids of nobody; files the child must use are then to be given to
// kNobodyId.
inline bool RunsAsRoot() {
    return geteuid() == 0;
}

// Runs body in a child process; its result is the child's exit status. Waits
// up to limitSeconds for the child, then kills it. With unprivileged and a
// test run as root, the child first drops to the user and group nobody (an
// exit status of 125 when that fails).
inline ChildOutcome RunInChild(const std::function<int()>& body, double limitSeconds = 10.0,
                               bool unprivileged = false) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    ChildOutcome outcome;
    if (pid < 0) return outcome;
    if (pid == 0) {
        if (unprivileged && RunsAsRoot()) {
            if (setgroups(0, nullptr) != 0 || setresgid(kNobodyId, kNobodyId, kNobodyId) != 0 ||
                setresuid(kNobodyId, kNobodyId, kNobodyId) != 0)
                _exit(125);
        }
        const int code = body();
        std::fflush(nullptr);
        _exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    outcome.finished = true;
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
    return outcome;
}
