// Helpers shared by the shell's tests: a temporary working folder, fake
// hooks that record what the frame loop asked for, and a reset of the
// process-wide values between tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LoggingBackEnd.h"
#include "game/play/PlayFrame.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"

// Makes a fresh folder under /tmp and makes it the working directory; goes
// back and removes it at the end.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    const std::string& path() const { return path_; }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Copies a file into the folder under a new name.
    void Copy(const std::string& from, const std::string& name) const;

private:
    std::string path_;
    std::string previous_;
};

// What the fake hooks saw, and what they answer.
struct HookLog {
    std::vector<std::string> events;
    uint64_t clock = 0;  // GameHooks.Clock
    int waitCalls = 0;
    std::vector<BOOL> waitResults;  // answers of successive waits (then TRUE)
    bool quitDuringWait = false;
    int32_t nextInput = 0;  // every screen's input answer
    int32_t playSetsState = StatePlaying;
    bool playResult = true;
    bool loadResult = false;
    float playTime = 12.5f;
    std::vector<PlayPassTiming> playTimings;
    std::vector<float> creditUpdates;
    int inputCalls = 0;
    void (*onInput)(int call) = nullptr;  // run inside every screen input
    // Where hook events also go (the fixture library's log), when set.
    FakeBackEndState* mirror = nullptr;
    void Event(const std::string& e);
};
HookLog& hooks();

// Installs fakes into every GameHooks entry and clears HookLog.
void InstallFakeHooks();

// Resets every process-wide value of the shell, the Win32 queue and the
// pointers to the renderer's objects.
void ResetShellState();

// A fake renderer with its four sub-objects made, set as the game's.
void UseFakeRenderer();
void ReleaseFakeRenderer();
