#include "game/screens/ResultsScreen.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "game/config/LevelParams.h"
#include "game/config/Settings.h"
#include "game/save/SaveFile.h"
#include "game/shell/ShellState.h"
#include "platform/dinput8/dinput.h"

namespace {

constexpr int kKeyEscape = DIK_ESCAPE;

// Levels 1 to 4 have a save entry and a medal; levels 5 to 7 (never offered
// by level select) have none.
bool HasSaveEntry(int level) {
    return level >= 1 && level <= 4;
}

struct MedalText {
    const char* text;
    uint32_t colour;
};

MedalText TextOf(MedalRank rank) {
    switch (rank) {
        case MedalBarely:
            return {"Barely!", 0xFFFF0000};
        case MedalPlatinum:
            return {"Platinum!", 0xFFFFFFFF};
        case MedalGold:
            return {"Gold!", 0xFFF0FF00};
        case MedalSilver:
            return {"Silver!", 0xFFAFAFAF};
        default:
            return {"Bronze!", 0xFFF07F00};
    }
}

}  // namespace

MedalRank RankOf(float t) {
    const WorldParams& world = LevelParams.World;
    if (world.TimeLimit - t <= world.TimeBarely) return MedalBarely;
    if (t <= world.TimePlatinum) return MedalPlatinum;
    if (t <= world.TimeGold) return MedalGold;
    if (t <= world.TimeSilver) return MedalSilver;
    return MedalBronze;
}

uint32_t Minutes(float t) {
    // The whole seconds as a 32-bit integer; a time beyond that range (none
    // the level file gives) is held at its ends, and a NaN counts as 0.
    const float floored = std::floor(t);
    int32_t whole = 0;
    if (floored >= 2147483648.0f) {
        whole = INT32_MAX;
    } else if (floored < -2147483648.0f) {
        whole = INT32_MIN;
    } else if (floored == floored) {
        whole = static_cast<int32_t>(floored);
    }
    return static_cast<uint32_t>(whole) / 60u;
}

float Seconds(float t) {
    const uint32_t minutesInSeconds = 60u * Minutes(t);
    return std::floor(t) - static_cast<float>(minutesInSeconds);
}

ResultsScreen::ResultsScreen(bool failedRun, float playTime)
    : time(playTime), failed(failedRun ? 1 : 0), held(GameInput) {
    GameDrawer->SetScreenSpace(true);
    GameDrawer->Color = 0xFFFFFFFF;
    if (failed || !HasSaveEntry(CurrentLevel)) return;

    const int i = CurrentLevel - 1;
    LevelCompleted[i] = 1;
    const float best = SaveRecord.bestTime[i];
    if (!IsBestTime(best) || best > playTime) {
        SaveRecord.bestTime[i] = playTime;
        SaveRecord.medal[i] = RankOf(playTime);
    } else {
        SaveRecord.medal[i] = RankOf(best);
    }
    WriteSaveFile();
}

bool ResultsScreen::CreditsFollow() const {
    return LevelCompleted[3] != 0 && CurrentLevel == 4 && !failed;
}

void ResultsScreen::Update(float dt) {
    if (countUpDone) return;
    if (failed) {
        countUpDone = 1;
        return;
    }
    if (shownTime <= time) {
        shownTime += dt * 100.0f;
        if (shownTime > time) {
            shownTime = time;
            countUpDone = 1;
        }
    }
}

int ResultsScreen::HandleInput() {
    if (leaving) return CreditsFollow() ? 100 : 1;
    // The input is polled on every pass, the count-up included, so that a
    // button or key held from play and let go meanwhile is seen released: the
    // first click after the count-up then leads on. While counting, input is
    // otherwise ignored, a lost device too (it is acted on once the count-up
    // is done).
    if (!countUpDone) {
        if (PollScreenInput(GameInput)) held.Refresh();
        return 12;
    }
    if (!PollScreenInput(GameInput)) return 10;
    held.Refresh();
    if (held.KeyDown(kKeyEscape)) {
        if (!CreditsFollow()) return 1;
        leaving = 1;
    }
    if (held.ButtonDown(0)) leaving = 1;
    return 12;
}

bool ResultsScreen::Draw() {
    const unsigned W = static_cast<unsigned>(UserSettings.Width);
    const unsigned H = static_cast<unsigned>(UserSettings.Height);
    const float sx = UserSettings.sx;
    const float sy = UserSettings.sy;
    const float halfW = static_cast<float>(W / 2);
    const float halfH = static_cast<float>(H / 2);
    const int boxW = static_cast<int>(W / 2);
    const int boxH = static_cast<int>(sy * 200.0f);
    auto box = [&](float x, float y, const char* text, uint32_t colour) {
        GameFontSet->Color = colour;
        GameFontSet->DrawTextBox(static_cast<int>(x), static_cast<int>(y), boxW, boxH, text, 0);
    };

    GameDrawer->SetScreenSpace(true);
    if (failed) {
        box(halfW - sx * 100.0f, sy * 10.0f, "Level FAILED!", 0xFFFF0000);
    } else {
        box(halfW - sx * 100.0f, sy * 10.0f, "Level Complete!", 0xFFFFFF00);
        float seconds = Seconds(shownTime);
        if (seconds < 0.0f) seconds = 0.0f;
        char text[64];
        std::snprintf(text, sizeof text, "TIME: %02u:%02.0f\n", Minutes(shownTime), seconds);
        box(halfW - sx * 80.0f, halfH - sy * 50.0f, text, 0xFFFFFFFF);
        if (countUpDone) {
            box(halfW - sx * 80.0f, halfH - sy * 100.0f, "RANK: ", 0xFF056BF2);
            const MedalText medal = TextOf(RankOf(shownTime));
            box(halfW + sx * 10.0f, halfH - sy * 100.0f, medal.text, medal.colour);
        }
    }
    if (countUpDone) box(halfW - sx * 105.0f, halfH + sy * 100.0f, "Click to Continue", 0xFFFF0000);
    if (leaving) {
        box(halfW - sx * 100.0f, static_cast<float>(H) - sy * 50.0f,
            CreditsFollow() ? "Loading Credits..." : "Loading Menu...", 0xFFFFFF00);
    }
    return true;
}
