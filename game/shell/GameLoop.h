// The game's life: start-up in a fixed order, the frame loop with its logic
// tick (a fixed 0.05 s step) and frame cap (one drawn frame per 0.06 s), the
// state machine over AppState, and the quit path.
//
// The loop reaches the screens, the level loading, the play pass and the
// sound layer through GameHooks, which the program fills with the real
// functions (WinMain.cpp) and tests fill with fakes. Everything else (the
// renderer's sub-objects, the level parameters, the Win32 queue) is called
// directly.
#pragma once

#include <cstdint>

#include <windows.h>

#include "QuorvelRenderer.h"

// Files of a level code (3..9); null for any other code. Codes 7 to 9 use
// level 4's level file and music.
struct LevelFileNames {
    const char* params;
    const char* level;
    const char* music;
};
const LevelFileNames* LevelFilesOf(int32_t levelCode);

constexpr const char* kCreditsMusic = "Music/CodeVorlak.mp3";

struct PlayPassTiming;

// What the loop calls outside the shell. Every entry must be set before the
// loop runs (the program's InstallGameHooks, or a test's fakes).
struct ShellHooks {
    // Time and waiting.
    uint64_t (*Clock)();      // milliseconds since program start
    void (*Sleep)(DWORD ms);  // Sleep
    BOOL (*WaitMessage)();    // WaitMessage

    // Screens. Make* makes the screen object, Delete* deletes it (it releases
    // its drawer slots).
    void (*MakeTitle)();
    void (*DeleteTitle)();
    void (*UpdateTitle)(float dt);
    int32_t (*TitleInput)(uint32_t mouseX, uint32_t mouseY, int left, int top, int width, int height);
    bool (*DrawTitle)();
    void (*MakeLevelSelect)();
    void (*DeleteLevelSelect)();
    void (*UpdateLevelSelect)(float dt);
    int32_t (*LevelSelectInput)(uint32_t mouseX, uint32_t mouseY, int left, int top, int width, int height);
    bool (*DrawLevelSelect)();
    void (*MakeResults)(bool failed, float playTime);
    void (*DeleteResults)();
    void (*UpdateResults)(float dt);
    int32_t (*ResultsInput)();
    bool (*DrawResults)();
    void (*MakeCredits)();
    void (*DeleteCredits)();
    void (*UpdateCredits)(float elapsed);
    int32_t (*CreditsInput)();
    bool (*DrawCredits)();
    // ShutDown: every screen that exists, its drawer slots released first.
    void (*DeleteScreensForShutDown)();

    // Levels and play.
    bool (*LoadLevelStep)(const char* levelFile, const char* musicFile);
    const char* (*LoadStepText)(int32_t step);
    bool (*PlayPass)(const PlayPassTiming& timing, float& needBananasTimer);
    float (*PlayTime)();
    void (*MakeLevelObjects)(Renderer* renderer);  // the LevelWorld and the ChaseCamera
    void (*ReloadLevelOne)();                      // WM_COMMAND 40003

    // Sound.
    void (*StartSound)();  // SoundSystem::Instance, SoundSystem::Init(false)
    void (*FillSoundNames)();
    void (*ResetListener)();
    void (*StopMusicChannel)();  // SoundPlayer::Stop with MusicChannel
    void (*StopMusic)();
    void (*PlayMusic)(const char* path, bool loop);
    void (*PlayOutcomeSound)(bool failed);  // "Sounds/failed.wav" or "Sounds/complete.wav"
    void (*ReleaseSounds)();                // SoundPlayer::Release on both players
};
extern ShellHooks GameHooks;

// Milliseconds since program start from the Win32 millisecond clock, counted
// in 64 bits so that it never wraps. The loop keeps whole milliseconds, so its
// gates stay exact however long the program runs.
uint64_t MillisecondsSinceStart();

// Counts a 32-bit millisecond clock into 64 bits: each reading adds the
// unsigned difference to the one before, which stays right across a wrap as
// long as readings come less than 49.7 days apart.
struct MillisecondCounter {
    DWORD last;
    uint64_t total;
    uint64_t Advance(DWORD now) {
        total += static_cast<DWORD>(now - last);
        last = now;
        return total;
    }
};

// The frame loop's own values, in milliseconds of GameHooks.Clock.
struct FrameLoop {
    uint64_t now = 0;
    uint64_t lastTick = 0;
    uint64_t lastFrame = 0;
    uint64_t previousPass = 0;
    float dt = 0.0f;  // 0 until the first tick, then 0.05
    bool tick = false;
    bool drawFrame = false;
    float needBananasTimer = 99999.0f;
    MSG lastMessage{};  // the last message taken from the queue

    enum class Pass {
        Continue,    // run the next pass
        Quit,        // QuitRequested: take the quit path
        ReturnZero,  // the entry function returns 0 at once
    };

    // Start-up step 12: both gates start now, dt 0, the need-bananas timer reset.
    void StartTimers();
    // One pass: the inactive wait, sleep, clock, gates, the state's block,
    // present and at most one message.
    Pass RunPass();
    // Runs passes until one ends the loop; the entry function's result.
    int Run();
    // ShutDown, the class unregistered, the last message's wParam.
    int QuitPath();

    // The state blocks, for tests that drive one directly.
    Pass TitleBlock();
    Pass LevelSelectBlock();
    Pass LoadingBlock();
    Pass PlayBlock();
    Pass ResultsBlock();
    Pass CreditsBlock();
};

// The whole entry function after the module handle is kept: start-up, loop,
// quit path. 0 on an early exit or an early return; 1 when the save file's
// signature is wrong; else the wParam of the last message.
int RunGame(HINSTANCE instance);
