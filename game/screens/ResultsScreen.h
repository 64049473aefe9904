#pragma once
// The results screen: "Level Complete!" or "Level FAILED!", the play time
// counting up, the medal of this run, then a click leads on. A completed run
// marks its level completed, keeps the best time and its medal, and writes
// the save file. Input results: 1 level select, 10 quit, 12 stay, 100 credits.
// Also the medal rule and the minutes/seconds split of a time.

#include <cstdint>

#include "game/screens/ScreenInput.h"

enum MedalRank : uint32_t {
    MedalNone = 0,
    MedalBarely = 1,
    MedalPlatinum = 2,
    MedalGold = 3,
    MedalSilver = 4,
    MedalBronze = 5,
};

// The medal of a completion time t, from the level parameter file's times.
MedalRank RankOf(float t);
// Whole minutes and the seconds within the minute of a time in seconds.
uint32_t Minutes(float t);
float Seconds(float t);

struct ResultsScreen {
    ResultsScreen(bool failedRun, float playTime);
    ResultsScreen(const ResultsScreen&) = delete;
    ResultsScreen& operator=(const ResultsScreen&) = delete;

    void Update(float dt);
    int HandleInput();
    bool Draw();

    float time;                // the run's play time in seconds
    float shownTime = 0.0f;    // counts up from 0 to time
    uint8_t leaving = 0;       // a click, or Escape before the credits
    uint8_t failed;            // the run failed
    uint32_t countUpDone = 0;  // shownTime has reached time
    HeldInput held;

private:
    bool CreditsFollow() const;
};
