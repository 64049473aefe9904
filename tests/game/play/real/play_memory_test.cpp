// Ten loads in a row of levels 1 to 4 on the real back end leave no growth
// in the memory in use. In the sanitizer build LeakSanitizer checks the same
// run at exit for anything left unreachable.
//
// The steps run without the loading screen's frames: what is measured is the
// loading itself, not the GL driver's handling of drawn frames.
#include <malloc.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "RealGame.h"
#include "game/level/LevelFile.h"
#include "game/config/LevelParams.h"
#include "game/level/LevelLoading.h"
#include "game/play/HeroController.h"
#include "game/play/PlayState.h"
#include "game/shell/GameLoop.h"
#include "game/shell/ShellState.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMallocCounts = false;  // the sanitizer's allocator keeps its own books
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMallocCounts = false;
#else
constexpr bool kMallocCounts = true;
#endif
#else
constexpr bool kMallocCounts = true;
#endif

size_t InUse() {
    return mallinfo2().uordblks;
}

struct RepeatedLoads : RealGame {
    // Level n's 51 steps, each as the loading state would run it.
    void Load(int n) {
        const LevelFileNames* files = LevelFilesOf(StateFirstLevelCode + n - 1);
        ASSERT_NE(files, nullptr);
        ReadLevelParams(files->params);
        GameScene->SetGravity(0.0f, LevelParams.World.Gravity, 0.0f);
        LoadStep = 0;
        int steps = 0;
        while (steps < 60) {
            ++steps;
            if (LoadLevelStep(files->level, files->music)) break;
        }
        ASSERT_EQ(steps, 51) << n;
        ASSERT_NE(CurrentHero, nullptr) << n;
        Ticks(3);
    }
};

TEST_F(RepeatedLoads, TenLoadsOfLevelsOneToFourLeaveNoGrowth) {
    // One round first: the back end's and the sound layer's one-time
    // allocations (shaders, caches, the music stream) settle.
    for (int n = 1; n <= 4; ++n) Load(n);
    const size_t before = InUse();
    for (int i = 0; i < 10; ++i) {
        Load(i % 4 + 1);
    }
    // The last load was level 2; load level 4 again to compare like with like.
    Load(4);
    const size_t after = InUse();
    if (kMallocCounts) {
        const long long growth = static_cast<long long>(after) - static_cast<long long>(before);
        RecordProperty("bytes_in_use_growth", static_cast<int>(growth));
        std::printf("memory in use: %zu before, %zu after ten loads\n", before, after);
        EXPECT_LT(growth, 512 * 1024) << "before " << before << " after " << after;
    }
}

}  // namespace
